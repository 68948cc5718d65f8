#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

// A temporary folder on a file system of another type than a given path's
// (tmpfs under /dev/shm), where renames fail with EXDEV and copies cannot be
// shared blocks. Invalid, with the reason, where the account has none.
class OtherFileSystem {
public:
    explicit OtherFileSystem(const QString& besides);

    bool isValid() const { return folder_ != nullptr; }
    QString path() const { return folder_ ? folder_->path() : QString(); }
    QString reason() const { return reason_; }

private:
    std::unique_ptr<QTemporaryDir> folder_;
    QString reason_;
};
