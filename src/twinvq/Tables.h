#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace twinvq {

// The codebooks and tables of the TwinVQ reference decoder, read from the
// data file shipped beside the program. Every table the codec uses is
// checked when the file is loaded, so the accessors never fail afterwards.
class Tables {
public:
    struct PeakRounding {
        int size = 0;                     // 0: no table for this step
        std::span<const std::uint8_t> tab;
    };

    // Nothing, with one line naming the file and the cause in error, when
    // the file is missing, unreadable, damaged or lacks a table.
    static std::unique_ptr<Tables> load(const std::string& path, std::string& error);
    // The data file's name beside a program.
    static constexpr std::string_view fileName = "twinvq-tables.bin";

    std::span<const std::int16_t> i16(std::string_view name) const;
    std::span<const std::uint16_t> u16(std::string_view name) const;
    std::span<const float> f32(std::string_view name) const;
    std::span<const std::uint8_t> u8(std::string_view name) const;
    // The peak-position rounding of the long frames' periodic component,
    // indexed by the peak's number divided by 5.
    const std::vector<PeakRounding>& peakRounding() const;

    ~Tables();
    Tables(const Tables&) = delete;
    Tables& operator=(const Tables&) = delete;

private:
    Tables();
    struct Data;
    std::unique_ptr<Data> d_;
};

} // namespace twinvq
