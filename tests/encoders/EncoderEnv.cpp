/*
 * Reads what the test encoders are told through the environment, and records what they were given.
 * The behaviour comes from a "mode:" title first, then TOLVANE_TEST_ENCODER_MODE, with an unknown
 * name thrown as a usage error. Step delay and CPU burn are whole numbers that fall back to
 * defaults. Each log helper writes beside the file named by TOLVANE_TEST_ENCODER_LOG and does
 * nothing when that is unset or empty.
 */
#include "EncoderEnv.h"

#include "EncoderError.h"

#include <array>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <string_view>

namespace {

// Used when TOLVANE_TEST_ENCODER_STEP_MS is unset or not a plain non-negative number.
constexpr int kDefaultStepMs = 50;
constexpr int kDefaultBurnMsPerSecond = 1000;
constexpr std::string_view kTitleModePrefix = "mode:";

struct NamedMode {
    std::string_view name;
    EncoderMode mode;
};

// Names match exactly and by case; "OK" is not "ok".
constexpr std::array<NamedMode, 11> kModes{{
    {"ok", EncoderMode::Ok},
    {"fail", EncoderMode::Fail},
    {"hang", EncoderMode::Hang},
    {"crash", EncoderMode::Crash},
    {"exit3", EncoderMode::Exit3},
    {"truncated", EncoderMode::Truncated},
    {"not-vqf", EncoderMode::NotVqf},
    {"empty", EncoderMode::Empty},
    {"burn", EncoderMode::Burn},
    {"bad-frame", EncoderMode::BadFrame},
    {"fork", EncoderMode::Fork},
}};

// An unset variable and an empty one read the same.
std::string envValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

EncoderMode modeNamed(const std::string& name, const std::string& source)
{
    for (const auto& entry : kModes) {
        if (name == entry.name)
            return entry.mode;
    }
    // A typo in a test must not silently look like a normal run.
    throw EncoderError(kExitUsage, "unknown " + source + " '" + name + "'");
}

// A non-negative whole number from the environment, or the fallback.
int envCount(const char* name, int fallback)
{
    const std::string text = envValue(name);
    int value = 0;
    // Needs the whole text to be digits: "10ms", " 10", "+10" and a value too big for int all give
    // the fallback, as does "-5" through the sign check. "400" gives 400.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0)
        return fallback;
    return value;
}

} // namespace

EncoderMode encoderModeFor(const std::string& title)
{
    // The title wins over the environment, so "mode:" with a bad name throws even when the
    // variable is set.
    if (title.starts_with(kTitleModePrefix))
        return modeNamed(title.substr(kTitleModePrefix.size()), "mode in the title");
    const std::string mode = envValue("TOLVANE_TEST_ENCODER_MODE");
    return mode.empty() ? EncoderMode::Ok : modeNamed(mode, "TOLVANE_TEST_ENCODER_MODE");
}

std::chrono::milliseconds stepDelayFromEnv()
{
    return std::chrono::milliseconds(envCount("TOLVANE_TEST_ENCODER_STEP_MS", kDefaultStepMs));
}

std::chrono::milliseconds cpuBurnFromEnv(double seconds)
{
    const int perSecond = envCount("TOLVANE_TEST_ENCODER_BURN_MS", kDefaultBurnMsPerSecond);
    // The product is in double and truncated: 1000 per second over 1.5 s gives 1500 ms.
    return std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(perSecond * seconds));
}

void logInvocation(int argc, char** argv)
{
    const std::string path = envValue("TOLVANE_TEST_ENCODER_LOG");
    if (path.empty())
        return;
    std::string line;
    // Tab-separated, program name first.
    for (int i = 0; i < argc; ++i)
        line += (i ? "\t" : "") + std::string(argv[i]);
    // Opened, appended and closed on each call, so lines from successive runs accumulate.
    std::ofstream(path, std::ios::binary | std::ios::app) << line << '\n';
}

void logScript(const std::string& scriptBytes)
{
    const std::string path = envValue("TOLVANE_TEST_ENCODER_LOG");
    if (!path.empty())
        std::ofstream(path + ".script", std::ios::binary | std::ios::trunc) << scriptBytes;
}

void logReceived(const std::string& line)
{
    const std::string path = envValue("TOLVANE_TEST_ENCODER_LOG");
    if (!path.empty())
        std::ofstream(path + ".input", std::ios::binary | std::ios::app) << line << '\n';
}

void logChild(long pid)
{
    const std::string path = envValue("TOLVANE_TEST_ENCODER_LOG");
    if (!path.empty())
        std::ofstream(path + ".child", std::ios::binary | std::ios::trunc) << pid << '\n';
}
