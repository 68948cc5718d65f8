/*
 * Compares statfs file-system types of the given path and /dev/shm, and makes a temporary folder
 * under /dev/shm only when they differ; otherwise reason_ says why and the object stays invalid.
 */
#include "OtherFileSystem.h"

#include <QFile>

#include <sys/vfs.h>

namespace {
constexpr const char* kCandidate = "/dev/shm";

long typeOf(const QString& path)
{
    struct statfs info {};
    return ::statfs(QFile::encodeName(path).constData(), &info) == 0 ? long(info.f_type) : -1;
}
}

OtherFileSystem::OtherFileSystem(const QString& besides)
{
    const long theirs = typeOf(besides);
    // -1 marks a failed statfs on either path.
    if (theirs == -1 || typeOf(kCandidate) == -1 || typeOf(kCandidate) == theirs) {
        reason_ = QStringLiteral("%1 is missing or on the same kind of file system as %2").arg(kCandidate, besides);
        return;
    }
    auto folder = std::make_unique<QTemporaryDir>(QStringLiteral("%1/tolvane-test-XXXXXX").arg(kCandidate));
    if (!folder->isValid()) {
        reason_ = QStringLiteral("%1 cannot be written: %2").arg(kCandidate, folder->errorString());
        return;
    }
    // folder_ is set only after the folder is valid, so isValid() is false on every failure path.
    folder_ = std::move(folder);
}
