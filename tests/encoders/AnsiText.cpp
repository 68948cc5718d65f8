/*
 * Translates between Windows-1252 bytes and UTF-8 for the test encoders. One direction maps each
 * byte to a code point, taking bytes 0x80..0x9F from the table and every other byte as itself, and
 * writes it as UTF-8. The other decodes UTF-8 and asks whether each code point has a Windows-1252
 * byte. Script paths are translated only off Windows.
 */
#include "AnsiText.h"

#include <array>
#include <cstdint>

namespace {

// Code points of bytes 0x80..0x9F; 0 where Windows-1252 leaves the byte unused.
constexpr std::array<char32_t, 32> kHighControls{
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Writes one to three bytes; its only caller passes a single byte or a table entry, all below
// 0x10000. For example 0xE9 gives 0xC0|(0xE9>>6) = 0xC3, then 0x80|(0xE9&0x3F) = 0xA9.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Code points below 0x80 and from 0xA0 to 0xFF are their own byte; the rest must appear in the
// table.
bool hasWindows1252Byte(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return true;
    for (char32_t known : kHighControls) {
        if (known != 0 && known == c)
            return true;
    }
    return false;
}

} // namespace

std::string windows1252ToUtf8(const std::string& text)
{
    std::string utf8;
    for (const unsigned char byte : text) {
        // An unused byte of 0x80..0x9F gives 0, and so does a NUL byte; both come out as '?'.
        const char32_t c = byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : byte;
        appendUtf8(utf8, c ? c : U'?');
    }
    return utf8;
}

bool utf8FitsWindows1252(const std::string& text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // A stray continuation byte as lead counts as two bytes, and a sequence cut off at the end
        // uses only the bytes present.
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // Keeps the lead's payload bits: length 2 masks with 0x1F, 3 with 0x0F, 4 with 0x07. "é"
        // as C3 A9 gives 3, then (3<<6)|0x29 = 0xE9, which fits.
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length && i + k < text.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        if (!hasWindows1252Byte(c))
            return false;
        i += length;
    }
    return true;
}

std::string scriptPathToFileName(const std::string& path)
{
#ifdef _WIN32
    return path;
#else
    return windows1252ToUtf8(path);
#endif
}
