/*
 * Parses the batch script into an SvqScript, accepting only one fixed layout. parseSvqScript
 * splits the bytes into CR LF lines, checks the line count and the four fixed lines, then fills
 * the struct with readPaths, readTags and readEncoding, each reading its own line indexes. Every
 * rejection throws EncoderError with kExitUsage through reject, so the first mismatch ends
 * parsing.
 */
#include "SvqScript.h"

#include "EncoderError.h"

#include <array>
#include <vector>

namespace {

struct ModeEntry {
    const char* name;
    int rateCode;
    int kbpsPerChannel;
};

// Maps each accepted mode name to its rate code and per-channel bitrate; modeNamed refuses any
// name not listed here.
constexpr std::array<ModeEntry, 8> kModes{{
    {"11KHz-8Kbps", 11, 8},
    {"11KHz-10Kbps", 11, 10},
    {"16KHz-16Kbps", 16, 16},
    {"22KHz-20Kbps", 22, 20},
    {"22KHz-24Kbps", 22, 24},
    {"22KHz-32Kbps", 22, 32},
    {"44KHz-40Kbps", 44, 40},
    {"44KHz-48Kbps", 44, 48},
}};

constexpr std::size_t kLineCount = 13;

[[noreturn]] void reject(const std::string& why)
{
    throw EncoderError(kExitUsage, "bad script: " + why);
}

std::vector<std::string> splitCrLfLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    // Every line, the last included, must end in CR LF; the loop stops exactly at the end of the
    // bytes, so empty input yields no lines.
    for (std::size_t start = 0; start < bytes.size();) {
        const std::size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos)
            reject("last line lacks CR LF");
        lines.push_back(bytes.substr(start, end - start));
        // Only the CR LF pair splits lines, so a lone CR or LF left inside a line is refused.
        if (lines.back().find_first_of("\r\n") != std::string::npos)
            reject("stray CR or LF in line " + std::to_string(lines.size()));
        start = end + 2;
    }
    return lines;
}

std::string valueAfter(const std::string& line, const std::string& prefix)
{
    // The value after the prefix must not be empty, so a line like "mode = " with nothing after it
    // is refused.
    if (line.compare(0, prefix.size(), prefix) != 0 || line.size() == prefix.size())
        reject("expected '" + prefix + "<value>', got '" + line + "'");
    return line.substr(prefix.size());
}

std::string quotedValue(const std::string& line, const std::string& key)
{
    const std::string prefix = key + " = \"";
    // For `Title = ""` the prefix takes the opening quote and the last character is the closing
    // one, so an empty value passes. `Title = "` alone is refused because its only quote would
    // have to serve as both.
    if (line.compare(0, prefix.size(), prefix) != 0 || line.size() == prefix.size() || line.back() != '"')
        reject("expected '" + key + " = \"<value>\"', got '" + line + "'");
    // Drops the prefix and the closing quote.
    const std::string value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
    if (value.find('"') != std::string::npos)
        reject(key + " value holds a double quote");
    return value;
}

const ModeEntry& modeNamed(const std::string& name)
{
    for (const auto& mode : kModes) {
        if (name == mode.name)
            return mode;
    }
    reject("unknown mode '" + name + "'");
}

void expectLine(const std::string& line, const std::string& expected)
{
    if (line != expected)
        reject("expected '" + expected + "', got '" + line + "'");
}

void readPaths(const std::vector<std::string>& lines, SvqScript& script)
{
    // The prefixes match exact spacing, including the two spaces after "input".
    script.input = valueAfter(lines[1], "input  = ");
    script.output = valueAfter(lines[3], "output = ");
    if (!script.output.ends_with(".vqf"))
        reject("output must end in .vqf");
}

void readTags(const std::vector<std::string>& lines, SvqScript& script)
{
    script.title = quotedValue(lines[4], "Title");
    script.author = quotedValue(lines[5], "author");
    script.copyright = quotedValue(lines[6], "copyright");
    script.comment = quotedValue(lines[7], "comment");
}

void readEncoding(const std::vector<std::string>& lines, SvqScript& script)
{
    const ModeEntry& mode = modeNamed(valueAfter(lines[8], "mode = "));
    script.rateCode = mode.rateCode;
    script.kbpsPerChannel = mode.kbpsPerChannel;
    const std::string channels = valueAfter(lines[9], "channel = ");
    if (channels != "1" && channels != "2")
        reject("channel must be 1 or 2");
    // channels is exactly "1" or "2" here, so its single digit is the count.
    script.channels = channels[0] - '0';
    // Quality changes nothing in the output, but a bad value must still be refused.
    const std::string quality = valueAfter(lines[10], "quality = ");
    if (quality != "High" && quality != "Normal")
        reject("quality must be High or Normal");
}

} // namespace

SvqScript parseSvqScript(const std::string& bytes)
{
    const std::vector<std::string> lines = splitCrLfLines(bytes);
    if (lines.size() != kLineCount)
        reject("expected 13 lines, got " + std::to_string(lines.size()));
    expectLine(lines[0], "[begin]");
    expectLine(lines[2], "folder = same");
    expectLine(lines[11], "[end]");
    // An empty thirteenth line means the bytes must end in "[end]" followed by two CR LF pairs.
    expectLine(lines[12], "");

    SvqScript script;
    readPaths(lines, script);
    readTags(lines, script);
    readEncoding(lines, script);
    return script;
}
