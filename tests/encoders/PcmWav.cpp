/*
 * Checks that a file is a RIFF/WAVE PCM file and reports its channel count, sample rate and
 * duration. readPcmWav reads the whole file, checks the RIFF header and size, then walks the
 * chunks in order. Each "fmt " chunk is parsed by parseFormat and remembered, and the first "data"
 * chunk ends the walk through describe, which needs that format. Every failure goes through
 * reject, which throws EncoderError with kExitBadInput.
 */
#include "PcmWav.h"

#include "EncoderError.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>

namespace {

struct PcmFormat {
    std::uint32_t byteRate = 0;
    std::uint16_t blockAlign = 0;
    int channels = 0;
    int sampleRate = 0;
};

[[noreturn]] void reject(const std::string& why)
{
    throw EncoderError(kExitBadInput, "input is not a PCM WAV file: " + why);
}

// Assembles width bytes from at onward, least significant first; for example, bytes 0x44 0xAC 0x00
// 0x00 give 44100. Every caller checks beforehand that at + width stays inside bytes.
std::uint32_t littleEndian(const std::string& bytes, std::size_t at, int width)
{
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        reject("cannot open " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

PcmFormat parseFormat(const std::string& body)
{
    if (body.size() < 16 || littleEndian(body, 0, 2) != 1)
        reject("format is not PCM");
    const std::uint32_t channels = littleEndian(body, 2, 2);
    const std::uint32_t sampleRate = littleEndian(body, 4, 4);
    const PcmFormat format{littleEndian(body, 8, 4), static_cast<std::uint16_t>(littleEndian(body, 12, 2)),
                           static_cast<int>(channels), static_cast<int>(sampleRate)};
    const std::uint32_t bits = littleEndian(body, 14, 2);
    if (channels < 1 || channels > 2 || sampleRate == 0 || (bits != 8 && bits != 16))
        reject("unsupported channel count, rate or sample size");
    // Example: 2 channels of 16 bits need blockAlign 4 and, at 44100 Hz, byteRate 176400.
    if (format.blockAlign != channels * bits / 8 || format.byteRate != sampleRate * format.blockAlign)
        reject("inconsistent block align or byte rate");
    return format;
}

PcmWav describe(const std::optional<PcmFormat>& format, std::uint32_t dataBytes)
{
    if (!format)
        reject("data chunk before fmt chunk");
    // blockAlign is at least 1 here, because parseFormat allows only 1 or 2 channels of 8 or 16
    // bits, so the modulo and the division below cannot divide by zero.
    if (dataBytes % format->blockAlign != 0)
        reject("data chunk holds a partial sample frame");
    return {format->channels, format->sampleRate, static_cast<double>(dataBytes) / format->byteRate};
}

} // namespace

PcmWav readPcmWav(const std::string& path)
{
    const std::string bytes = readAll(path);
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        reject("no RIFF/WAVE header");
    if (littleEndian(bytes, 4, 4) != bytes.size() - 8)
        reject("RIFF size does not match the file size");

    std::optional<PcmFormat> format;
    for (std::size_t pos = 12; pos + 8 <= bytes.size();) {
        const std::string id = bytes.substr(pos, 4);
        const std::uint32_t length = littleEndian(bytes, pos + 4, 4);
        // Compared by subtraction so a huge length cannot overflow; the loop condition already
        // guarantees pos + 8 <= bytes.size().
        if (length > bytes.size() - pos - 8)
            reject("chunk '" + id + "' runs past the end of the file");
        if (id == "fmt ")
            format = parseFormat(bytes.substr(pos + 8, length));
        // The first data chunk decides the result; chunks after it are never looked at, and a
        // later fmt chunk before it replaces an earlier one.
        if (id == "data")
            return describe(format, length);
        // Chunk bodies are padded to an even length, so an odd length skips one more byte.
        pos += 8 + length + (length & 1);
    }
    reject("no data chunk");
}
