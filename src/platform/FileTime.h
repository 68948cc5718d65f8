#pragma once

#include <QByteArray>

#include <optional>

class QFile;

// A file's modification time to the nanosecond, as the file system keeps
// it; QDateTime would cut it to milliseconds, and a backup tool that
// compares times would see a changed file.
class FileTime {
public:
    // The modification time of an open file, or nothing when unknown.
    static std::optional<FileTime> of(const QFile& file);
    // Gives an open file this modification time; its access time stays.
    bool applyTo(QFile& file) const;

    QByteArray toText() const;
    static std::optional<FileTime> fromText(const QByteArray& text);

private:
    FileTime(qint64 seconds, qint64 nanoseconds) : seconds_(seconds), nanoseconds_(nanoseconds) {}

    qint64 seconds_ = 0;
    qint64 nanoseconds_ = 0;
};
