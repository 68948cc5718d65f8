#pragma once

#include "twinvq/Encoder.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace twinvq {

// The header of a VQF file, up to the "DATA" that the stream follows.
//
// Tags are stored as the bytes given, which the program passes on from its
// arguments: UTF-8. The players of the format's day read Windows-1252, but
// the readers in use now (FFmpeg's demuxer and the tools on it) hand the
// bytes on untouched and show them as UTF-8, and Windows-1252 would lose
// every letter outside it. Empty tags are left out.
class VqfWriter {
public:
    struct Tags {
        std::string title;
        std::string artist;
        std::string copyright;
        std::string comment;
    };

    VqfWriter(const StreamFormat& format, const Tags& tags);

    // The header with a data size of 0, to be patched once the stream's
    // length is known.
    const std::vector<std::uint8_t>& header() const { return header_; }
    // Where in the header the data size lies.
    std::size_t dataSizeOffset() const { return dataSizeOffset_; }
    // The data size as stored there: big-endian, at most the field's
    // largest value.
    static std::array<std::uint8_t, 4> dataSizeField(std::uint64_t dataBytes);

private:
    void addChunk(const char (&id)[5], const std::vector<std::uint8_t>& payload);
    void addText(const char (&id)[5], const std::string& text);

    std::vector<std::uint8_t> header_;
    std::size_t dataSizeOffset_ = 0;
};

}
