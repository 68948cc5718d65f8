/*
 * Builds a VQF header in memory: the signature, a 4-byte size of the chunks, the COMM chunk, the
 * non-empty text tags and a zeroed DSIZ, and then the DATA id that the stream follows. Every
 * number is big-endian. The chunk size is written last, once every chunk is in, and the DSIZ
 * position is kept so the caller can overwrite it with dataSizeField when the stream's length is
 * known.
 */
#include "twinvq/VqfWriter.h"

#include <algorithm>
#include <limits>

namespace twinvq {

namespace {

// sizeof counts the closing zero, so only the 12 characters before it are written.
constexpr char signature[] = "TWIN97012000";
// Where the size of the chunks lies: right behind the signature.
constexpr std::size_t chunkSizeOffset = sizeof signature - 1;

void putBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(std::uint8_t(value >> shift));
}

std::vector<std::uint8_t> commonChunk(const StreamFormat& format)
{
    std::vector<std::uint8_t> payload;
    // Channels are stored minus one: 0 for mono.
    putBigEndian(payload, std::uint32_t(format.channels - 1));
    putBigEndian(payload, std::uint32_t(format.totalKbps));
    putBigEndian(payload, std::uint32_t(format.rateCode()));
    putBigEndian(payload, 0); // security level: none
    return payload;
}

}

VqfWriter::VqfWriter(const StreamFormat& format, const Tags& tags)
{
    header_.assign(signature, signature + chunkSizeOffset);
    putBigEndian(header_, 0);
    addChunk("COMM", commonChunk(format));
    addText("NAME", tags.title);
    addText("AUTH", tags.artist);
    addText("(c) ", tags.copyright);
    addText("COMT", tags.comment);
    addChunk("DSIZ", std::vector<std::uint8_t>(4, 0));
    // DSIZ is the last chunk added, so its 4-byte payload ends the header here.
    dataSizeOffset_ = header_.size() - 4;
    // The size counts every chunk with its id and length: FFmpeg's demuxer
    // reads chunks until the count is used up, and then expects "DATA".
    const auto chunkBytes = std::uint32_t(header_.size() - chunkSizeOffset - 4);
    // The count runs from just after the size field to the end of DSIZ, leaving out the signature,
    // the field itself and DATA.
    std::vector<std::uint8_t> size;
    putBigEndian(size, chunkBytes);
    std::copy(size.begin(), size.end(), header_.begin() + std::ptrdiff_t(chunkSizeOffset));
    header_.insert(header_.end(), {'D', 'A', 'T', 'A'});
}

std::array<std::uint8_t, 4> VqfWriter::dataSizeField(std::uint64_t dataBytes)
{
    // A size above the field's range is stored as 0xFFFFFFFF rather than wrapping.
    const auto value = std::uint32_t(std::min<std::uint64_t>(dataBytes, std::numeric_limits<std::uint32_t>::max()));
    return {std::uint8_t(value >> 24), std::uint8_t(value >> 16), std::uint8_t(value >> 8), std::uint8_t(value)};
}

void VqfWriter::addChunk(const char (&id)[5], const std::vector<std::uint8_t>& payload)
{
    header_.insert(header_.end(), id, id + 4);
    putBigEndian(header_, std::uint32_t(payload.size()));
    header_.insert(header_.end(), payload.begin(), payload.end());
}

void VqfWriter::addText(const char (&id)[5], const std::string& text)
{
    if (!text.empty())
        addChunk(id, std::vector<std::uint8_t>(text.begin(), text.end()));
}

}
