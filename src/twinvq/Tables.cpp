/*
 * Loads the codec's table file into memory and serves its tables by name. load reads the whole
 * file, then Data::read checks magic, version and checksum and bounds the directory. It copies
 * each table's values into one pool per element type, builds the peak rounding list over the u8
 * pool, and confirms every expected table has its type and element count. Accessors return spans
 * into those pools, empty for an unknown name or a type mismatch, valid as long as the Tables
 * object lives. Any failure yields no object and one message naming the file.
 */
#include "twinvq/Tables.h"

#include "twinvq/TableFile.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace twinvq {

namespace {

using TableFile::Type;

// count is rows times columns as the file's directory gives them.
struct Expected {
    std::string_view name;
    Type type;
    std::size_t count;
};

// Every table the codec reads, as the decoder declares it.
constexpr Expected expectedTables[] = {
    {"bark_tab_l08_512", Type::U16, 30}, {"bark_tab_l11_512", Type::U16, 30}, {"bark_tab_l16_1024", Type::U16, 30},
    {"bark_tab_l22_1024", Type::U16, 32}, {"bark_tab_l22_512", Type::U16, 32}, {"bark_tab_l44_2048", Type::U16, 40},
    {"bark_tab_m08_256", Type::U16, 20}, {"bark_tab_m11_256", Type::U16, 20}, {"bark_tab_m16_512", Type::U16, 20},
    {"bark_tab_m22_256", Type::U16, 20}, {"bark_tab_m22_512", Type::U16, 20}, {"bark_tab_m44_512", Type::U16, 20},
    {"bark_tab_s08_64", Type::U16, 10}, {"bark_tab_s11_64", Type::U16, 10}, {"bark_tab_s16_128", Type::U16, 10},
    {"bark_tab_s22_128", Type::U16, 10}, {"bark_tab_s44_128", Type::U16, 10},
    {"cb0808l0", Type::I16, 1088}, {"cb0808l1", Type::I16, 1088}, {"cb0808s0", Type::I16, 1152},
    {"cb0808s1", Type::I16, 1152}, {"cb0808m0", Type::I16, 1024}, {"cb0808m1", Type::I16, 1024},
    {"cb1108l0", Type::I16, 1728}, {"cb1108l1", Type::I16, 1728}, {"cb1108s0", Type::I16, 1856},
    {"cb1108s1", Type::I16, 1856}, {"cb1108m0", Type::I16, 1536}, {"cb1108m1", Type::I16, 1536},
    {"cb1110l0", Type::I16, 1280}, {"cb1110l1", Type::I16, 1280}, {"cb1110s0", Type::I16, 1344},
    {"cb1110s1", Type::I16, 1344}, {"cb1110m0", Type::I16, 1152}, {"cb1110m1", Type::I16, 1152},
    {"cb1616l0", Type::I16, 1024}, {"cb1616l1", Type::I16, 1024}, {"cb1616s0", Type::I16, 1024},
    {"cb1616s1", Type::I16, 1024}, {"cb1616m0", Type::I16, 960}, {"cb1616m1", Type::I16, 960},
    {"cb2220l0", Type::I16, 1152}, {"cb2220l1", Type::I16, 1152}, {"cb2220s0", Type::I16, 1152},
    {"cb2220s1", Type::I16, 1152}, {"cb2220m0", Type::I16, 1088}, {"cb2220m1", Type::I16, 1088},
    {"cb2224l0", Type::I16, 960}, {"cb2224l1", Type::I16, 960}, {"cb2224s0", Type::I16, 960},
    {"cb2224s1", Type::I16, 960}, {"cb2224m0", Type::I16, 896}, {"cb2224m1", Type::I16, 896},
    {"cb2232l0", Type::I16, 768}, {"cb2232l1", Type::I16, 768}, {"cb2232s0", Type::I16, 704},
    {"cb2232s1", Type::I16, 704}, {"cb2232m0", Type::I16, 704}, {"cb2232m1", Type::I16, 704},
    {"cb4440l0", Type::I16, 1088}, {"cb4440l1", Type::I16, 1088}, {"cb4440s0", Type::I16, 1152},
    {"cb4440s1", Type::I16, 1152}, {"cb4440m0", Type::I16, 1088}, {"cb4440m1", Type::I16, 1088},
    {"cb4448l0", Type::I16, 896}, {"cb4448l1", Type::I16, 896}, {"cb4448s0", Type::I16, 960},
    {"cb4448s1", Type::I16, 960}, {"cb4448m0", Type::I16, 896}, {"cb4448m1", Type::I16, 896},
    {"fcb08l", Type::I16, 640}, {"fcb08m", Type::I16, 320}, {"fcb08s", Type::I16, 320}, {"fcb11l", Type::I16, 640},
    {"fcb11m", Type::I16, 320}, {"fcb11s", Type::I16, 320}, {"fcb16l", Type::I16, 640}, {"fcb16m", Type::I16, 320},
    {"fcb16s", Type::I16, 320}, {"fcb22l_1", Type::I16, 512}, {"fcb22m_1", Type::I16, 640},
    {"fcb22s_1", Type::I16, 640}, {"fcb22l_2", Type::I16, 512}, {"fcb22m_2", Type::I16, 640},
    {"fcb22s_2", Type::I16, 640}, {"fcb44l", Type::I16, 640}, {"fcb44m", Type::I16, 640},
    {"fcb44s", Type::I16, 640},
    {"shape08", Type::I16, 1280}, {"shape11", Type::I16, 1280}, {"shape16", Type::I16, 1920},
    {"shape22_1", Type::I16, 1152}, {"shape22_2", Type::I16, 1152}, {"shape44", Type::I16, 1152},
    {"lsp08", Type::F32, 504}, {"lsp11", Type::F32, 1312}, {"lsp16", Type::F32, 1400}, {"lsp22_1", Type::F32, 1312},
    {"lsp22_2", Type::F32, 1312}, {"lsp44", Type::F32, 1640},
    {"tab7", Type::U8, 385}, {"tab8", Type::U8, 65}, {"tab9", Type::U8, 450}, {"tab10", Type::U8, 225},
    {"tab11", Type::U8, 495}, {"tab12", Type::U8, 165},
};
// The peak rounding index must hold exactly this many entries.
constexpr std::size_t peakRoundingEntries = 13;
// Far above the real file's size; a bigger file is something else.
constexpr off_t maxFileBytes = 16 << 20;

std::string quoted(const std::string& path)
{
    return "'" + path + "'";
}

std::string systemError(const std::string& path, int number)
{
    return "Cannot read " + quoted(path) + ": " + std::strerror(number);
}

// Fills the buffer, retrying reads cut off by a signal. On a read error it returns false with
// errno left for the caller's message.
bool readAll(int fd, std::vector<std::uint8_t>& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0) {
            // Cut short since it was measured: what is there is judged.
            bytes.resize(done);
            return true;
        }
        done += std::size_t(got);
    }
    return true;
}

// What went wrong, as the whole message; empty when bytes hold the file.
std::string readOpenFile(int fd, const std::string& path, std::vector<std::uint8_t>& bytes)
{
    // fstat on the open descriptor checks the same file that is then read, and the size cap is
    // applied before the buffer is sized.
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return systemError(path, errno);
    if (S_ISDIR(status.st_mode))
        return systemError(path, EISDIR);
    if (!S_ISREG(status.st_mode))
        return quoted(path) + " is not a regular file";
    if (status.st_size > maxFileBytes)
        return quoted(path) + " is not a TwinVQ table file (it is too large)";
    // Sized from fstat; readAll shrinks it if the file turns out shorter.
    bytes.resize(std::size_t(status.st_size));
    return readAll(fd, bytes) ? std::string() : systemError(path, errno);
}

bool readFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error)
{
    // O_CLOEXEC keeps the descriptor out of any child process started meanwhile.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = systemError(path, errno);
        return false;
    }
    // The descriptor is closed whether or not reading succeeded.
    error = readOpenFile(fd, path, bytes);
    ::close(fd);
    return error.empty();
}

std::uint32_t le32(const std::uint8_t* at)
{
    // Assembled from bytes, so the result does not depend on host byte order or alignment.
    return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 | std::uint32_t(at[3]) << 24;
}

std::string nameAt(const std::uint8_t* at)
{
    const auto* text = reinterpret_cast<const char*>(at);
    // At most nameBytes - 1 characters are taken, stopping at the first NUL, so a name field with
    // no NUL still yields a bounded string.
    return std::string(text, ::strnlen(text, TableFile::nameBytes - 1));
}

template <typename T>
std::span<const T> slice(const std::vector<T>& pool, std::size_t offset, std::size_t count)
{
    // Entries always describe values copied into that same pool, so the range lies inside it.
    return std::span<const T>(pool).subspan(offset, count);
}

}

// Owns the loaded values: one pool per element type, a directory mapping each name to its place in
// its pool, and the peak rounding list.
struct Tables::Data {
    struct Entry {
        Type type;
        std::uint32_t columns;
        std::size_t offset; // into the pool of its type
        std::size_t count;
    };

    // The transparent comparator lets string_view names be looked up without building a
    // std::string.
    std::map<std::string, Entry, std::less<>> entries;
    std::vector<std::uint8_t> u8;
    std::vector<std::uint16_t> u16;
    std::vector<std::int16_t> i16;
    std::vector<float> f32;
    std::vector<PeakRounding> peaks;

    // What is wrong with the file, after its name; empty when nothing is.
    std::string read(const std::vector<std::uint8_t>& bytes);

    // Empty span when the name is absent or its table has a different element type.
    template <typename T>
    std::span<const T> values(const std::vector<T>& pool, std::string_view name, Type type) const
    {
        const Entry* entry = find(name, type);
        return entry ? slice(pool, entry->offset, entry->count) : std::span<const T>();
    }

private:
    // The file as a whole: its kind, its format's version, its checksum.
    static std::string checkWhole(const std::vector<std::uint8_t>& bytes);
    std::string readTables(const std::vector<std::uint8_t>& bytes, std::size_t count);
    std::string readPeaks(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t count);
    void copyValues(Entry& entry, const std::uint8_t* at);
    std::string checkExpected() const;
    const Entry* find(std::string_view name, Type type) const;
};

std::string Tables::Data::read(const std::vector<std::uint8_t>& bytes)
{
    // Order matters: the whole-file checks come first, so later reads may trust the header's
    // fields and the checksum's place.
    if (std::string problem = checkWhole(bytes); !problem.empty())
        return problem;
    const std::size_t body = bytes.size() - TableFile::checksumBytes;
    const std::size_t tableCount = le32(bytes.data() + TableFile::magic.size() + 4);
    const std::size_t peakCount = le32(bytes.data() + TableFile::magic.size() + 8);
    // Bounding each count by the body first keeps the products below from overflowing, since the
    // body is under 16 MiB. The directory must then end before the checksum.
    if (tableCount > body || peakCount > body
        || TableFile::headerBytes + tableCount * TableFile::tableEntryBytes + peakCount * TableFile::peakEntryBytes > body)
        return "is damaged (its directory overruns the file)";
    std::string problem = readTables(bytes, tableCount);
    if (problem.empty())
        problem = readPeaks(bytes, TableFile::headerBytes + tableCount * TableFile::tableEntryBytes, peakCount);
    return problem.empty() ? checkExpected() : problem;
}

std::string Tables::Data::checkWhole(const std::vector<std::uint8_t>& bytes)
{
    // The magic is checked before the length, so a short unrelated file is called foreign, not
    // damaged.
    if (bytes.size() < TableFile::magic.size()
        || std::memcmp(bytes.data(), TableFile::magic.data(), TableFile::magic.size()) != 0)
        return "is not a TwinVQ table file";
    if (bytes.size() < TableFile::headerBytes + TableFile::checksumBytes)
        return "is damaged (it is cut short)";
    const std::uint32_t version = le32(bytes.data() + TableFile::magic.size());
    if (version != TableFile::version)
        return "has tables of format " + std::to_string(version) + ", not " + std::to_string(TableFile::version);
    const std::size_t body = bytes.size() - TableFile::checksumBytes;
    // The stored checksum is two little-endian 32-bit halves, low half first.
    const std::uint64_t stored = le32(bytes.data() + body) | std::uint64_t(le32(bytes.data() + body + 4)) << 32;
    return TableFile::checksum(bytes.data(), body) == stored ? std::string() : "is damaged (checksum mismatch)";
}

std::string Tables::Data::readTables(const std::vector<std::uint8_t>& bytes, std::size_t count)
{
    const std::size_t body = bytes.size() - TableFile::checksumBytes;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* at = bytes.data() + TableFile::headerBytes + i * TableFile::tableEntryBytes;
        const std::string name = nameAt(at);
        at += TableFile::nameBytes;
        const Type type = TableFile::typeFromNumber(le32(at));
        // rows times columns is computed in 64 bits, since the product of two 32-bit fields can
        // exceed 32 bits.
        const std::uint64_t count64 = std::uint64_t(le32(at + 4)) * le32(at + 8);
        const std::size_t offset = le32(at + 12);
        // Type(0) is rejected before elementBytes is used, so the divisor is never zero. offset is
        // checked before body - offset so that subtraction cannot wrap, and dividing instead of
        // multiplying avoids overflow.
        if (type == Type(0) || offset > body || count64 > (body - offset) / TableFile::elementBytes(type))
            return "is damaged (the table " + name + " overruns the file)";
        Entry entry {type, le32(at + 8), 0, std::size_t(count64)};
        copyValues(entry, bytes.data() + offset);
        // A repeated name replaces the earlier entry; the earlier values stay in the pool unused.
        entries.insert_or_assign(name, entry);
    }
    return {};
}

void Tables::Data::copyValues(Entry& entry, const std::uint8_t* at)
{
    // Decoded byte by byte: the file is little-endian whatever the host.
    const auto fill = [&](auto& pool, auto decode) {
        // The offset is the pool's size before appending: a second I16 table of 640 values after
        // one of 1088 gets offset 1088.
        entry.offset = pool.size();
        for (std::size_t i = 0; i < entry.count; ++i)
            pool.push_back(decode(at + i * TableFile::elementBytes(entry.type)));
    };
    switch (entry.type) {
    case Type::U8:
        fill(u8, [](const std::uint8_t* p) { return *p; });
        break;
    case Type::U16:
        fill(u16, [](const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); });
        break;
    case Type::I16:
        // The sixteen bits are built unsigned, then converted to signed, so 0xFFFF gives -1.
        fill(i16, [](const std::uint8_t* p) { return std::int16_t(std::uint16_t(p[0] | p[1] << 8)); });
        break;
    case Type::F32:
        // bit_cast keeps the 32 bits unchanged as a float.
        fill(f32, [](const std::uint8_t* p) { return std::bit_cast<float>(le32(p)); });
        break;
    }
}

std::string Tables::Data::readPeaks(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t count)
{
    // Any count but peakRoundingEntries is rejected before the entries are walked.
    if (count != peakRoundingEntries)
        return "is damaged (its peak rounding index has " + std::to_string(count) + " entries)";
    for (std::size_t i = 0; i < count; ++i, at += TableFile::peakEntryBytes) {
        const int size = int(le32(bytes.data() + at));
        const std::string name = nameAt(bytes.data() + at + 4);
        // A zero size with an empty name stands for an empty slot and adds a default entry.
        if (size == 0 && name.empty()) {
            peaks.push_back({});
            continue;
        }
        // A slot must name a U8 table whose column count equals its size. This runs after
        // readTables, so every table is already in the directory.
        const Entry* entry = find(name, Type::U8);
        if (!entry || entry->columns != std::uint32_t(size))
            return "is damaged (its peak rounding index names no table with rows of " + std::to_string(size) + ")";
        // The span points into the u8 pool, which gets no more values after readTables, so it
        // stays valid.
        peaks.push_back({size, slice(u8, entry->offset, entry->count)});
    }
    return {};
}

std::string Tables::Data::checkExpected() const
{
    // Tables beyond this list are allowed; the first missing or mismatched one is reported.
    for (const Expected& expected : expectedTables) {
        const auto found = entries.find(expected.name);
        if (found == entries.end())
            return "lacks the table " + std::string(expected.name);
        // The check compares only the element type and rows times columns, not the two dimensions
        // separately.
        if (found->second.type != expected.type || found->second.count != expected.count)
            return "is damaged (the table " + std::string(expected.name) + " has the wrong type or size)";
    }
    return {};
}

const Tables::Data::Entry* Tables::Data::find(std::string_view name, Type type) const
{
    const auto found = entries.find(name);
    // A name stored under another type counts as not found.
    return found != entries.end() && found->second.type == type ? &found->second : nullptr;
}

Tables::Tables() : d_(std::make_unique<Data>())
{
}

Tables::~Tables() = default;

// On failure it returns null with error set; a content problem reads like "'tables.bin' is damaged
// (checksum mismatch)".
std::unique_ptr<Tables> Tables::load(const std::string& path, std::string& error)
{
    std::vector<std::uint8_t> bytes;
    if (!readFile(path, bytes, error))
        return nullptr;
    std::unique_ptr<Tables> tables(new Tables);
    const std::string problem = tables->d_->read(bytes);
    if (!problem.empty()) {
        error = quoted(path) + " " + problem;
        return nullptr;
    }
    return tables;
}

std::span<const std::int16_t> Tables::i16(std::string_view name) const
{
    return d_->values(d_->i16, name, Type::I16);
}

std::span<const std::uint16_t> Tables::u16(std::string_view name) const
{
    return d_->values(d_->u16, name, Type::U16);
}

std::span<const float> Tables::f32(std::string_view name) const
{
    return d_->values(d_->f32, name, Type::F32);
}

std::span<const std::uint8_t> Tables::u8(std::string_view name) const
{
    return d_->values(d_->u8, name, Type::U8);
}

// Holds exactly peakRoundingEntries entries once load has succeeded.
const std::vector<Tables::PeakRounding>& Tables::peakRounding() const
{
    return d_->peaks;
}

}
