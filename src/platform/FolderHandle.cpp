/*
 * Holds a folder by an O_PATH descriptor and finds its present path through that descriptor's link
 * under /proc/self/fd. A move hands the descriptor over and leaves the source at -1, so only one
 * object closes it.
 */
#include "platform/FolderHandle.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

FolderHandle::FolderHandle(const QString& path)
    : openedAt_(path), descriptor_(::open(QFile::encodeName(path).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC))
{
}

FolderHandle::~FolderHandle()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

FolderHandle::FolderHandle(FolderHandle&& other) noexcept
    : openedAt_(std::move(other.openedAt_)), descriptor_(other.descriptor_)
{
    other.descriptor_ = -1;
}

FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept
{
    if (this != &other) {
        if (descriptor_ >= 0)
            ::close(descriptor_);
        openedAt_ = std::move(other.openedAt_);
        descriptor_ = other.descriptor_;
        other.descriptor_ = -1;
    }
    return *this;
}

// The kernel keeps the name of an open folder up to date.
QString FolderHandle::currentPath() const
{
    if (descriptor_ < 0)
        return openedAt_;
    const QString link = QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(descriptor_)).symLinkTarget();
    // A failed lookup, or the kernel's " (deleted)" suffix on a removed folder, falls back to the
    // path given at opening.
    if (link.isEmpty() || link.endsWith(QStringLiteral(" (deleted)")))
        return openedAt_;
    return link;
}
