#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <sys/types.h>

// The file the encoding writes. It is opened without following a symbolic
// link and never when it is the input itself; unless committed, what was
// written is removed again. Devices are written but never truncated or
// removed.
class VqfOutput {
public:
    explicit VqfOutput(std::string path);
    ~VqfOutput();
    VqfOutput(const VqfOutput&) = delete;
    VqfOutput& operator=(const VqfOutput&) = delete;

    // The input's device and inode keep the output from ever being it.
    bool open(dev_t inputDevice, ino_t inputInode);
    bool write(const std::uint8_t* bytes, std::size_t size);
    bool patch(std::uint64_t offset, const std::uint8_t* bytes, std::size_t size);
    // Flushed to the disk and closed: the file stays.
    bool commit();
    // Closed and, when this run made it, removed.
    void discard();

    std::uint64_t written() const { return written_; }
    // One line naming the file and the cause of the last failure.
    const std::string& error() const { return error_; }

private:
    bool fail(const std::string& cause);
    bool failWithErrno();
    bool prepare(dev_t inputDevice, ino_t inputInode);

    std::string path_;
    int fd_ = -1;
    bool removable_ = false;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    std::uint64_t written_ = 0;
    std::string error_;
};
