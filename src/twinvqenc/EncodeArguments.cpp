/*
 * Turns the command line into one encoding's settings. parse sorts each word into a file name or
 * an option and hands options to take, which stores numbers through takeNumber and text into the
 * tags. Any error goes through usage, which sets outcome_ to Usage and so ends parse's loop;
 * --help ends it the same way with Help. format runs later and checks the mode: when no
 * --sample-rate was given it looks up the rate in kRates, then asks StreamFormat::supported().
 * When that fails it writes a message listing the totals that are offered.
 */
#include "EncodeArguments.h"

#include <array>
#include <charconv>
#include <vector>

namespace {

struct Rate {
    int kbpsPerChannel;
    int sampleRate;
};

// Each rate per channel at the sample rate TwinVQ pairs it with; 8 kbit/s
// also has an 8000 Hz mode, chosen with --sample-rate.
constexpr std::array<Rate, 8> kRates = {{{48, 44100}, {40, 44100}, {32, 22050}, {24, 22050}, {20, 22050},
    {16, 16000}, {10, 11025}, {8, 11025}}};

// Gives the totals for a channel count, separated by spaces and in kRates order; for 2 channels
// that is "96 80 64 48 40 32 20 16".
std::string offeredTotals(int channels)
{
    std::string list;
    for (const Rate& rate : kRates)
        list += (list.empty() ? "" : " ") + std::to_string(rate.kbpsPerChannel * channels);
    return list;
}

// Any count other than 1 is called stereo; after parse, channels_ can only be 1 or 2.
const char* channelName(int channels)
{
    return channels == 1 ? "mono" : "stereo";
}

}

EncodeArguments EncodeArguments::parse(int argc, char* argv[])
{
    EncodeArguments arguments;
    std::vector<std::string> files;
    bool optionsEnded = false;
    // The loop stops at the first Help or Usage, so whichever comes first wins: "--help --bad"
    // prints the help, while "--bad --help" is a usage error.
    for (int i = 1; i < argc && arguments.outcome_ == Outcome::Encode; ++i) {
        const std::string word = argv[i];
        // A lone "-" counts as a file name, and so does every word after "--".
        if (optionsEnded || word.size() < 2 || word[0] != '-') {
            files.push_back(word);
        } else if (word == "--") {
            optionsEnded = true;
        } else if (word == "--help" || word == "-h") {
            arguments.outcome_ = Outcome::Help;
        } else if (const auto equals = word.find('='); equals != std::string::npos) {
            arguments.take(word.substr(0, equals), word.substr(equals + 1));
        } else if (i + 1 < argc) {
            arguments.take(word, argv[++i]);
        } else {
            arguments.usage("the option " + word + " needs a value");
        }
    }
    // Leftover words count as files whatever their order among the options; exactly two are
    // needed.
    if (arguments.outcome_ == Outcome::Encode && files.size() != 2)
        arguments.usage("an input and an output file are needed");
    // files[0] and files[1] exist here only because the outcome is still Encode after the count
    // check.
    if (arguments.outcome_ == Outcome::Encode) {
        arguments.input_ = files[0];
        arguments.output_ = files[1];
    }
    return arguments;
}

bool EncodeArguments::take(const std::string& name, const std::string& value)
{
    // parse ignores the returned bool; a failure shows only through outcome_, which usage sets. A
    // repeated option keeps its last value.
    if (name == "--bitrate")
        return takeNumber(name, value, totalKbps_);
    if (name == "--sample-rate")
        return takeNumber(name, value, sampleRate_);
    if (name == "--channels")
        return (value == "1" || value == "2") ? takeNumber(name, value, channels_) : usage("--channels is 1 or 2");
    if (name == "--quality") {
        if (value != "normal" && value != "high")
            return usage("--quality is normal or high");
        search_ = value == "high" ? twinvq::Search::Exhaustive : twinvq::Search::Fast;
        return true;
    }
    // A name that matches no tag option gives nullptr and becomes a usage error. An empty value is
    // stored as given.
    std::string* tag = name == "--title" ? &tags_.title
        : name == "--artist"             ? &tags_.artist
        : name == "--copyright"          ? &tags_.copyright
        : name == "--comment"            ? &tags_.comment
                                         : nullptr;
    if (!tag)
        return usage("unknown option " + name);
    *tag = value;
    return true;
}

bool EncodeArguments::takeNumber(const std::string& name, const std::string& value, int& number)
{
    // from_chars reads plain decimal digits with an optional '-', and no '+' or spaces; a number
    // too large for int gives result_out_of_range.
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
    // The end check rejects trailing text such as "64k", and the sign check rejects 0 and negative
    // numbers.
    if (ec != std::errc() || end != value.data() + value.size() || number <= 0)
        return usage(name + " takes a positive whole number, not '" + value + "'");
    return true;
}

bool EncodeArguments::usage(const std::string& problem)
{
    outcome_ = Outcome::Usage;
    problem_ = problem;
    return false;
}

std::optional<twinvq::StreamFormat> EncodeArguments::format(std::string& problem) const
{
    twinvq::StreamFormat format;
    format.channels = channels_;
    format.totalKbps = totalKbps_;
    format.sampleRate = sampleRate_;
    for (const Rate& rate : kRates) {
        // This applies only when no --sample-rate was given. A channel count's totals are all
        // distinct, so at most one entry matches: stereo 64 is 32 per channel, which gives 22050.
        // With no match the rate stays 0 and format fails.
        if (sampleRate_ == 0 && rate.kbpsPerChannel * channels_ == totalKbps_)
            format.sampleRate = rate.sampleRate;
    }
    // A rate given on the command line goes straight to supported(); for example, mono 8 at 8000
    // Hz.
    if (format.sampleRate > 0 && format.supported())
        return format;
    // Stereo at 50 kbit/s reads "TwinVQ has no mode of 50 kbit/s in stereo (stereo: 96 80 64 48 40
    // 32 20 16 kbit/s)".
    problem = "TwinVQ has no mode of " + std::to_string(totalKbps_) + " kbit/s in " + channelName(channels_);
    if (sampleRate_ > 0)
        problem += " at " + std::to_string(sampleRate_) + " Hz";
    problem += std::string(" (") + channelName(channels_) + ": " + offeredTotals(channels_) + " kbit/s)";
    return std::nullopt;
}

const char* EncodeArguments::usageLine()
{
    // main prints this line on stderr after the problem line when the command line is wrong.
    return "Usage: tolvane-twinvq [--bitrate K] [--channels 1|2] [--sample-rate HZ] [--quality normal|high] "
           "[--title T] [--artist A] [--copyright C] [--comment M] INPUT OUTPUT.vqf";
}

const char* EncodeArguments::helpText()
{
    return R"(NAME
    tolvane-twinvq - encode a WAV file into a VQF (TwinVQ) file

SYNOPSIS
    tolvane-twinvq [--bitrate K] [--channels 1|2] [--sample-rate HZ]
                   [--quality normal|high] [--title T] [--artist A]
                   [--copyright C] [--comment M] INPUT OUTPUT.vqf

DESCRIPTION
    Reads INPUT, a WAV file of integer (8, 16, 24 or 32 bits) or float
    (32 or 64 bits) samples at any rate, converts it to the mode's rate
    and channels and writes the TwinVQ stream to OUTPUT with a VQF header.
    INPUT is only read. OUTPUT is written even if it exists, but never
    through a symbolic link; on any failure or stop it is removed.

OPTIONS
    --bitrate K
        Kilobits per second of the whole stream: 96 80 64 48 40 32 20 16
        in stereo, 48 40 32 24 20 16 10 8 in mono. Default 96.
    --channels 1|2
        Mono or stereo. More channels are mixed down to mono, or their
        first two kept for stereo; mono is doubled for stereo. Default 2.
    --sample-rate HZ
        The mode's sample rate. Each rate per channel has one (48 and 40
        kbit/s: 44100; 32, 24 and 20: 22050; 16: 16000; 10 and 8: 11025)
        except 8 kbit/s, which may also be 8000.
    --quality normal|high
        high searches the codebooks exhaustively: slower, at best a little
        better. Default normal.
    --title T, --artist A, --copyright C, --comment M
        Tags of the VQF file, stored as given (UTF-8). Empty ones are left
        out.
    --help
        This text.

OUTPUT
    On stdout only lines "progress N", N the whole percentage of INPUT
    read, each time it changes. A failure is one line on stderr naming
    the file and the cause.

ENVIRONMENT
    TOLVANE_TWINVQ_TABLES
        The table file to use instead of twinvq-tables.bin beside the
        program.

EXIT STATUS
    0 done, 1 failure, 2 wrong command line, 128 + the signal's number
    when stopped by SIGTERM, SIGINT, SIGHUP or SIGPIPE.
)";
}
