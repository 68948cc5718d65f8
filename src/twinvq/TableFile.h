#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The layout of twinvq-tables.bin, shared by the build-time generator and
// the loader. Integers and values are little-endian.
//
//   magic "TVQTABLE", u32 version, u32 table count T, u32 peak-rounding
//   entry count P;
//   T entries: name (NUL-padded), u32 type, u32 rows, u32 columns,
//   u32 offset of the values from the file's start (a multiple of 4);
//   P entries: u32 size, name of the table (empty for none);
//   the values;
//   u64 FNV-1a of every byte before it.
namespace twinvq::TableFile {

enum class Type : std::uint32_t { U8 = 1, U16 = 2, I16 = 3, F32 = 4 };

inline constexpr std::string_view magic = "TVQTABLE";
inline constexpr std::uint32_t version = 1;
inline constexpr std::size_t nameBytes = 32;
inline constexpr std::size_t headerBytes = magic.size() + 3 * 4;
inline constexpr std::size_t tableEntryBytes = nameBytes + 4 * 4;
inline constexpr std::size_t peakEntryBytes = 4 + nameBytes;
inline constexpr std::size_t checksumBytes = 8;

std::size_t elementBytes(Type type);
// Zero for a number that names no type.
Type typeFromNumber(std::uint32_t number);
std::uint64_t checksum(const std::uint8_t* bytes, std::size_t size);

}
