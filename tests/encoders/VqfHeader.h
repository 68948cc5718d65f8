#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// What goes in front of the bitstream of a VQF file.
struct VqfHeader {
    int channels = 1;
    int totalKbps = 0;
    int rateCode = 44; // sample rate in kHz as the format stores it: 11, 16, 22 or 44
    std::vector<std::pair<std::string, std::string>> tags; // four-byte chunk id, value bytes
};

// Bytes up to and including the "DATA" marker; the bitstream follows directly.
std::string vqfHeaderBytes(const VqfHeader& header);

// Bitstream size a real encoder would produce for this much audio.
std::size_t vqfDataSize(double seconds, int totalKbps);

// Rate/bitrate pairs a VQF reader can decode; anything else would be unplayable.
bool vqfModeSupported(int rateCode, int kbpsPerChannel);
