#pragma once

#include <QString>

#include <cstdint>

// Who a file is and when it last changed: enough to tell whether a program
// wrote to a path since the stamp was taken.
class FileStamp {
public:
    // The stamp of the file at path; an absent file has a stamp of its own.
    static FileStamp of(const QString& path);

    bool exists() const { return exists_; }
    bool operator==(const FileStamp& other) const = default;

private:
    bool exists_ = false;
    std::uint64_t device_ = 0;
    std::uint64_t inode_ = 0;
    std::int64_t size_ = 0;
    std::int64_t modifiedSeconds_ = 0;
    std::int64_t modifiedNanoseconds_ = 0;
};
