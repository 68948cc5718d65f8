#pragma once

#include <QString>

// A folder held open, so that its present path can be asked for even after
// the user renamed or moved it (or a folder above it) meanwhile.
class FolderHandle {
public:
    FolderHandle() = default;
    explicit FolderHandle(const QString& path);
    ~FolderHandle();
    FolderHandle(FolderHandle&& other) noexcept;
    FolderHandle& operator=(FolderHandle&& other) noexcept;
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    // Where the folder is now; the path it was opened with when it cannot
    // be told (or the folder was removed).
    QString currentPath() const;

private:
    QString openedAt_;
    int descriptor_ = -1;
};
