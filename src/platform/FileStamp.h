#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// Who a file is and when it last changed: enough to tell whether a program
// wrote to a path since the stamp was taken.
class FileStamp {
public:
    // The stamp of the file at path; an absent file has a stamp of its own.
    static FileStamp of(const QString& path);
    // Which file stands at a name, not following a link, as text: device,
    // inode and, where the file system keeps it, birth time, so that a file
    // made later under the same name (even on a freed inode) is another one.
    // Empty when nothing stands there.
    static QByteArray identity(const QString& path);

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
