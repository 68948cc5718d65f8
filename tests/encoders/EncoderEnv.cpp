#include "EncoderEnv.h"

#include "EncoderError.h"

#include <charconv>
#include <cstdlib>
#include <fstream>

namespace {

constexpr std::chrono::milliseconds kDefaultStepDelay{50};

std::string envValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

EncoderMode encoderModeFromEnv()
{
    const std::string mode = envValue("TOLVANE_TEST_ENCODER_MODE");
    if (mode.empty() || mode == "ok")
        return EncoderMode::Ok;
    if (mode == "fail")
        return EncoderMode::Fail;
    if (mode == "hang")
        return EncoderMode::Hang;
    if (mode == "crash")
        return EncoderMode::Crash;
    // A typo in a test must not silently look like a normal run.
    throw EncoderError(kExitUsage, "unknown TOLVANE_TEST_ENCODER_MODE '" + mode + "'");
}

std::chrono::milliseconds stepDelayFromEnv()
{
    const std::string text = envValue("TOLVANE_TEST_ENCODER_STEP_MS");
    int ms = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), ms);
    if (error != std::errc() || end != text.data() + text.size() || ms < 0)
        return kDefaultStepDelay;
    return std::chrono::milliseconds(ms);
}

void logInvocation(int argc, char** argv)
{
    const std::string path = envValue("TOLVANE_TEST_ENCODER_LOG");
    if (path.empty())
        return;
    std::string line;
    for (int i = 0; i < argc; ++i)
        line += (i ? "\t" : "") + std::string(argv[i]);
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
