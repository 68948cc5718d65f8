/*
 * Builds the header bytes of a VQF file as these tests expect them: a fixed magic string, then a
 * big-endian 32-bit length of all chunks, then the chunks, then the "DATA" marker. Each chunk is
 * an id, a big-endian 32-bit body size and the body. COMM always comes first and the tags follow
 * in their given order. vqfDataSize and vqfModeSupported give the stream length and the allowed
 * rate and bitrate pairs that go with such a header.
 */
#include "VqfHeader.h"

#include <cstdint>

namespace {

void appendBigEndian32(std::string& out, std::uint32_t value)
{
    // Writes the most significant byte first, using shifts of 24, 16, 8 and 0, so 0x00000102
    // appends 00 00 01 02.
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xff);
}

void appendChunk(std::string& out, const std::string& id, const std::string& body)
{
    out += id;
    // The size counts only the body, not the id or this size field.
    appendBigEndian32(out, static_cast<std::uint32_t>(body.size()));
    out += body;
}

std::string commonChunkBody(const VqfHeader& header)
{
    std::string body;
    // Stored as the channel count minus one: mono writes 0 and stereo writes 1.
    appendBigEndian32(body, static_cast<std::uint32_t>(header.channels - 1));
    appendBigEndian32(body, static_cast<std::uint32_t>(header.totalKbps));
    appendBigEndian32(body, static_cast<std::uint32_t>(header.rateCode));
    return body;
}

} // namespace

std::string vqfHeaderBytes(const VqfHeader& header)
{
    std::string chunks;
    appendChunk(chunks, "COMM", commonChunkBody(header));
    for (const auto& [id, value] : header.tags)
        appendChunk(chunks, id, value);

    std::string out = "TWIN97012000";
    // This length covers every chunk but not the magic string, this field or the trailing "DATA"
    // marker.
    appendBigEndian32(out, static_cast<std::uint32_t>(chunks.size()));
    return out + chunks + "DATA";
}

std::size_t vqfDataSize(double seconds, int totalKbps)
{
    // kbps times 1000 gives bits per second, and dividing by 8 gives bytes. One second at 96 gives
    // 12000. Any fraction is truncated.
    return static_cast<std::size_t>(seconds * totalKbps * 1000 / 8);
}

bool vqfModeSupported(int rateCode, int kbpsPerChannel)
{
    // The second argument is the rate per channel, so the total is this value times the channel
    // count.
    switch (rateCode) {
    case 11: return kbpsPerChannel == 8 || kbpsPerChannel == 10;
    case 16: return kbpsPerChannel == 16;
    case 22: return kbpsPerChannel == 20 || kbpsPerChannel == 24 || kbpsPerChannel == 32;
    case 44: return kbpsPerChannel == 40 || kbpsPerChannel == 48;
    default: return false;
    }
}
