// Stand-in for the command-line VQF encoder: strict about the argument list the
// application builds, and writes a small but well-formed VQF file.

#include "AnsiText.h"
#include "EncoderEnv.h"
#include "EncoderError.h"
#include "EncodingRun.h"
#include "VqfHeader.h"

#include <filesystem>
#include <fstream>
#include <cstdint>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kRawHeaderBytes = 44;
constexpr double kSampleRate = 44100;

struct NttArguments {
    int channels = 1;
    int totalKbps = 0;
    std::string title;
    std::string comment;
    std::string input;
    std::string output;
};

void require(bool condition, const std::string& message)
{
    if (!condition)
        throw EncoderError(kExitUsage, message);
}

void requireOneOf(const std::string& value, const std::vector<std::string>& allowed, const std::string& what)
{
    for (const auto& candidate : allowed) {
        if (value == candidate)
            return;
    }
    throw EncoderError(kExitUsage, "unsupported " + what + " '" + value + "'");
}

NttArguments parseArguments(const std::vector<std::string>& args)
{
    require(args.size() == 14, "usage: -c <0|1> -b <kbps> -T <title> -C <comment> -f 44 -n <32|16> <input.raw> <output.vqf>");
    require(args[0] == "-c" && args[2] == "-b" && args[4] == "-T" && args[6] == "-C" && args[8] == "-f" && args[10] == "-n",
            "options out of order");
    requireOneOf(args[1], {"0", "1"}, "channel flag");
    requireOneOf(args[3], {"40", "48", "80", "96"}, "bitrate");
    requireOneOf(args[9], {"44"}, "sample rate");
    requireOneOf(args[11], {"32", "16"}, "-n value");
    require(args[13].ends_with(".vqf"), "output must end in .vqf");

#ifndef _WIN32
    // Under Windows these would arrive with "?" in place of what does not fit.
    require(utf8FitsWindows1252(args[12]) && utf8FitsWindows1252(args[13]),
            "a path holds characters a Windows-1252 program cannot receive");
#endif
    const NttArguments parsed{std::stoi(args[1]) + 1, std::stoi(args[3]), args[5], args[7], args[12], args[13]};
    require(vqfModeSupported(44, parsed.totalKbps / parsed.channels), "bitrate does not fit the channel count");
    return parsed;
}

// The application hands over PCM behind a zeroed 44-byte header; returns the PCM bytes.
std::string pcmOfRawInput(const NttArguments& args)
{
    if (!args.input.ends_with(".raw"))
        throw EncoderError(kExitBadInput, "input must end in .raw");
    std::ifstream in(args.input, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.is_open() || bytes.size() < kRawHeaderBytes || bytes.find_first_not_of('\0') < kRawHeaderBytes)
        throw EncoderError(kExitBadInput, "input is missing or lacks the zeroed 44-byte header");
    if ((bytes.size() - kRawHeaderBytes) % (2 * static_cast<std::size_t>(args.channels)) != 0)
        throw EncoderError(kExitBadInput, "input does not hold whole 16-bit sample frames");
    return bytes.substr(kRawHeaderBytes);
}

// Frequency of the tone on the first channel, read as 44100 Hz: a source
// passed on at another rate or channel count shows up as a wrong pitch.
double toneHz(const std::string& pcm, int channels)
{
    constexpr int kHysteresis = 1000;
    const std::size_t frames = pcm.size() / (2 * static_cast<std::size_t>(channels));
    int crossings = 0;
    bool below = false;
    for (std::size_t frame = 0; frame < frames; ++frame) {
        const std::size_t at = frame * 2 * static_cast<std::size_t>(channels);
        const auto sample = static_cast<std::int16_t>(static_cast<unsigned char>(pcm[at])
                                                      | static_cast<unsigned char>(pcm[at + 1]) << 8);
        if (sample < -kHysteresis)
            below = true;
        if (below && sample > kHysteresis) {
            ++crossings;
            below = false;
        }
    }
    return frames ? crossings * kSampleRate / static_cast<double>(frames) : 0;
}

// What arrived, for tests to hold against the source: output, input, channels, frames, tone.
void recordInput(const NttArguments& args, const std::string& pcm)
{
    std::ostringstream line;
    line << args.output << '\t' << args.input << '\t' << args.channels << '\t' << pcm.size() / (2 * static_cast<std::size_t>(args.channels))
         << '\t' << toneHz(pcm, args.channels);
    logReceived(line.str());
}

// The real encoder leaves this behind next to its input; the application has to clean it up.
void leaveReadme(const std::string& input)
{
    const auto folder = std::filesystem::path(input).parent_path();
    std::ofstream(folder / "readmetv.txt") << "Encoder notes left behind after a run.\n";
}

int encode(const std::vector<std::string>& args)
{
    const NttArguments parsed = parseArguments(args);
    const EncoderMode mode = encoderModeFor(parsed.title);
    const std::string pcm = pcmOfRawInput(parsed);
    recordInput(parsed, pcm);
    const double seconds = pcm.size() / (kSampleRate * 2 * parsed.channels);

    const VqfHeader header{parsed.channels, parsed.totalKbps, 44, {{"NAME", parsed.title}, {"COMT", parsed.comment}}};
    const EncodingJob job{parsed.output, vqfHeaderBytes(header), vqfDataSize(seconds, parsed.totalKbps), mode,
                          stepDelayFromEnv(), cpuBurnFromEnv(seconds), vqfDataSize(1, parsed.totalKbps)};
    const int exitCode = runEncoding(job, [](int) {});
    leaveReadme(parsed.input);
    return exitCode;
}

} // namespace

int main(int argc, char** argv)
{
    logInvocation(argc, argv);
    const std::vector<std::string> args(argv + 1, argv + argc);
    return runReportingErrors("VQenc", [&] { return encode(args); });
}
