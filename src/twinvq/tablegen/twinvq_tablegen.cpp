// Turns the decoder's tables from their text form into twinvq-tables.bin at
// build time: twinvq_tablegen INPUT.txt OUTPUT.bin.
#include "twinvq/TableFile.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using twinvq::TableFile::Type;

// rows stays 1 when the shape has no 'x'; values stay double until serialise narrows them to the
// type.
struct Table {
    std::string name;
    Type type = Type::U8;
    std::uint32_t rows = 1;
    std::uint32_t columns = 1;
    std::vector<double> values;
};

// An empty table means the text gave '-': no table for that step.
struct PeakEntry {
    std::uint32_t size = 0;
    std::string table;
};

struct Parsed {
    std::vector<Table> tables;
    std::vector<PeakEntry> peaks;
};

// Reads whitespace-separated words and knows the line of the last one, for
// messages.
class Words {
public:
    explicit Words(std::istream& in) : in_(in) { }
    // Reads lines until one yields a word, so blank lines are skipped, and number_ counts the
    // lines read, so messages name the line of the last word. A fresh line_ has no text, so the
    // first call reads the first line.
    bool next(std::string& word)
    {
        while (!(line_ >> word)) {
            std::string text;
            if (!std::getline(in_, text))
                return false;
            ++number_;
            line_ = std::istringstream(text);
        }
        return true;
    }
    std::string need(const char* what)
    {
        std::string word;
        if (!next(word))
            fail(std::string("the file ends where ") + what + " should be");
        return word;
    }
    [[noreturn]] void fail(const std::string& why) const
    {
        throw std::runtime_error("line " + std::to_string(number_) + ": " + why);
    }

private:
    std::istream& in_;
    std::istringstream line_;
    int number_ = 0;
};

template <typename T>
T number(const Words& words, const std::string& word)
{
    T value {};
    // The whole word must parse: "12x", an empty word, or "-1" for an unsigned type all fail.
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || end != word.data() + word.size())
        words.fail("'" + word + "' is not a number");
    return value;
}

Type typeNamed(const Words& words, const std::string& name)
{
    static const std::map<std::string, Type> types = {
        {"u8", Type::U8}, {"u16", Type::U16}, {"i16", Type::I16}, {"f32", Type::F32}};
    const auto found = types.find(name);
    if (found == types.end())
        words.fail("unknown type '" + name + "'");
    return found->second;
}

bool fits(Type type, double value)
{
    switch (type) {
    case Type::U8:
        // Integer types take only whole numbers in range, so value == int64_t(value) rejects
        // fractions such as 1.5; f32 takes every value.
        return value >= 0 && value <= 255 && value == std::int64_t(value);
    case Type::U16:
        return value >= 0 && value <= 65535 && value == std::int64_t(value);
    case Type::I16:
        return value >= -32768 && value <= 32767 && value == std::int64_t(value);
    case Type::F32:
        return true;
    }
    return false;
}

Table readTable(Words& words)
{
    Table table;
    table.name = words.need("a table's name");
    // putName pads the name with zeros to nameBytes, so it must be shorter than that to end in at
    // least one zero.
    if (table.name.empty() || table.name.size() >= twinvq::TableFile::nameBytes)
        words.fail("the name '" + table.name + "' is too long");
    table.type = typeNamed(words, words.need("a type"));
    const std::string shape = words.need("a shape");
    // "64" means one row of 64 values; "16x8" means 16 rows of 8.
    const auto times = shape.find('x');
    if (times == std::string::npos) {
        table.columns = number<std::uint32_t>(words, shape);
    } else {
        table.rows = number<std::uint32_t>(words, shape.substr(0, times));
        table.columns = number<std::uint32_t>(words, shape.substr(times + 1));
    }
    // The product is taken in 64 bits, so two large uint32 factors cannot wrap below the limit of
    // 1048576 values.
    const std::uint64_t count = std::uint64_t(table.rows) * table.columns;
    if (count == 0 || count > 1u << 20)
        words.fail("the shape " + shape + " is out of range");
    for (std::uint64_t i = 0; i < count; ++i) {
        // Parsed as double and then narrowed, as the decoder's compiler
        // turns its float constants, so every value comes out bit-exact.
        const double value = number<double>(words, words.need("a value"));
        if (!fits(table.type, value))
            words.fail("the value " + std::to_string(value) + " does not fit " + table.name + "'s type");
        table.values.push_back(value);
    }
    return table;
}

std::vector<PeakEntry> readPeaks(Words& words)
{
    // Only peak_rounding is known; a later index section replaces an earlier one in parse.
    if (words.need("the index's name") != "peak_rounding")
        words.fail("the only index is peak_rounding");
    const auto count = number<std::uint32_t>(words, words.need("the entry count"));
    std::vector<PeakEntry> peaks;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::string entry = words.need("an index entry");
        const auto colon = entry.find(':');
        if (colon == std::string::npos)
            words.fail("'" + entry + "' is not size:table");
        const std::string table = entry.substr(colon + 1);
        // "5:-" gives size 5 with no table, and "5:t" names table t.
        peaks.push_back({number<std::uint32_t>(words, entry.substr(0, colon)), table == "-" ? std::string() : table});
    }
    return peaks;
}

Parsed parse(std::istream& in)
{
    Words words(in);
    Parsed parsed;
    std::string word;
    // Each top-level word must open a section; anything else stops the tool with its line.
    while (words.next(word)) {
        if (word == "table")
            parsed.tables.push_back(readTable(words));
        else if (word == "index")
            parsed.peaks = readPeaks(words);
        else
            words.fail("'" + word + "' starts no section");
    }
    return parsed;
}

// Little-endian, low byte first.
void put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(std::uint8_t(value >> shift));
}

void putName(std::vector<std::uint8_t>& out, const std::string& name)
{
    out.insert(out.end(), name.begin(), name.end());
    out.resize(out.size() + twinvq::TableFile::nameBytes - name.size(), 0);
}

void putValue(std::vector<std::uint8_t>& out, Type type, double value)
{
    switch (type) {
    case Type::U8:
        out.push_back(std::uint8_t(value));
        break;
    case Type::U16:
    case Type::I16: {
        // Both 16-bit types go through int32 and keep the low 16 bits, so −1 and 65535 both become
        // the bytes FF FF.
        const auto bits = std::uint16_t(std::int32_t(value));
        out.push_back(std::uint8_t(bits));
        out.push_back(std::uint8_t(bits >> 8));
        break;
    }
    case Type::F32:
        put32(out, std::bit_cast<std::uint32_t>(float(value)));
        break;
    }
}

std::vector<std::uint8_t> serialise(const Parsed& parsed)
{
    namespace file = twinvq::TableFile;
    // Layout: magic, version, the two counts, an entry per table (name, type, rows, columns,
    // absolute offset of its values), an entry per peak (size, name), the values, and a 64-bit
    // checksum of every byte before it, low word first.
    std::vector<std::uint8_t> out(file::magic.begin(), file::magic.end());
    put32(out, file::version);
    put32(out, std::uint32_t(parsed.tables.size()));
    put32(out, std::uint32_t(parsed.peaks.size()));
    const std::size_t directory = out.size();
    // offset is where the values begin, just past both directories.
    std::size_t offset = directory + parsed.tables.size() * file::tableEntryBytes + parsed.peaks.size() * file::peakEntryBytes;
    std::vector<std::uint8_t> values;
    for (const Table& table : parsed.tables) {
        // Each table's values start on a multiple of four within the values block: after a 5-byte
        // u8 table, the next starts at 8.
        values.resize((values.size() + 3) / 4 * 4, 0);
        putName(out, table.name);
        put32(out, std::uint32_t(table.type));
        put32(out, table.rows);
        put32(out, table.columns);
        put32(out, std::uint32_t(offset + values.size()));
        for (double value : table.values)
            putValue(values, table.type, value);
    }
    for (const PeakEntry& peak : parsed.peaks) {
        put32(out, peak.size);
        putName(out, peak.table);
    }
    out.insert(out.end(), values.begin(), values.end());
    const std::uint64_t sum = file::checksum(out.data(), out.size());
    put32(out, std::uint32_t(sum));
    put32(out, std::uint32_t(sum >> 32));
    return out;
}

void checkPeaks(const Parsed& parsed)
{
    // Each named entry must match a u8 table whose rows hold exactly size values; '-' entries are
    // skipped.
    for (const PeakEntry& peak : parsed.peaks) {
        if (peak.table.empty())
            continue;
        bool found = false;
        for (const Table& table : parsed.tables)
            found = found || (table.name == peak.table && table.type == Type::U8 && table.columns == peak.size);
        if (!found)
            throw std::runtime_error("the peak rounding index names " + peak.table + ", which is no u8 table with rows of "
                + std::to_string(peak.size));
    }
}

void write(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    // Written whole under another name first, so a failed build leaves no
    // file that looks up to date.
    const std::string partial = path + ".part";
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    out.close();
    // Checking the stream after close catches a failed write as well as a failed close, and on any
    // failure the partial file is removed.
    if (!out || std::rename(partial.c_str(), path.c_str()) != 0) {
        std::remove(partial.c_str());
        throw std::runtime_error("cannot write " + path);
    }
}

}

int main(int argc, char* argv[])
{
    // Exit codes: 2 for wrong usage, 1 for any read, parse, check or write failure, 0 on success.
    if (argc != 3) {
        std::fprintf(stderr, "usage: twinvq_tablegen INPUT.txt OUTPUT.bin\n");
        return 2;
    }
    try {
        std::ifstream in(argv[1]);
        if (!in)
            throw std::runtime_error("cannot read it");
        const Parsed parsed = parse(in);
        checkPeaks(parsed);
        write(argv[2], serialise(parsed));
    } catch (const std::exception& error) {
        // Each message names the input file, even when the output could not be written.
        std::fprintf(stderr, "twinvq_tablegen: %s: %s\n", argv[1], error.what());
        return 1;
    }
    return 0;
}
