/*
 * Helpers for the table file format: element sizes per type, checking a stored type number, and
 * the layout's 64-bit FNV-1a checksum.
 */
#include "twinvq/TableFile.h"

namespace twinvq::TableFile {

std::size_t elementBytes(Type type)
{
    switch (type) {
    case Type::U8:
        return 1;
    case Type::U16:
    case Type::I16:
        return 2;
    case Type::F32:
        return 4;
    }
    return 0;
}

Type typeFromNumber(std::uint32_t number)
{
    // Numbers 1 to 4 match the enum; any other gives Type(0).
    return number >= 1 && number <= 4 ? Type(number) : Type(0);
}

std::uint64_t checksum(const std::uint8_t* bytes, std::size_t size)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= 0x100000001b3ull;
    }
    return hash;
}

}
