#include "engine/EncoderOutput.h"

#include "engine/JobFolder.h"
#include "engine/JobFormats.h"
#include "engine/TemporaryFiles.h"
#include "platform/PathHelpers.h"

#include <QFile>
#include <QTemporaryFile>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// The mode any new file of the user's gets, not the private one of a
// temporary file.
void giveUsersMode(int handle)
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(handle, 0666 & ~mask);
}

// Across file systems a rename cannot work: the copy is made whole beside
// the VQF first, then takes its place in one rename, which replaces a
// symbolic link at the VQF's name instead of writing through it.
bool copyInPlace(const QString& from, const QString& to, QString* error)
{
    QFile source(from);
    QTemporaryFile target(PathHelpers::folderOf(to) + QStringLiteral("/.tolvane-XXXXXX.vqf"));
    if (!source.open(QIODevice::ReadOnly) || !target.open()) {
        *error = source.isOpen() ? target.errorString() : source.errorString();
        return false;
    }
    giveUsersMode(target.handle());
    while (!source.atEnd()) {
        const QByteArray block = source.read(1 << 20);
        if (block.isEmpty() || target.write(block) != block.size()) {
            *error = target.errorString();
            return false;
        }
    }
    // On the disk before it takes the place of an older VQF.
    if (!target.flush() || ::fsync(target.handle()) != 0
        || std::rename(QFile::encodeName(target.fileName()).constData(), QFile::encodeName(to).constData()) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    target.setAutoRemove(false);
    return true;
}

// A VQF name near the file system's limit leaves no room for the stem in
// the hidden name; a short one serves instead.
QString outputPattern(const QString& vqfPath, const JobFolder& job)
{
    const QString stem = PathHelpers::fileNameOf(PathHelpers::stripExtension(vqfPath));
    QString name = QStringLiteral(".") + stem + QStringLiteral(".tolvane-XXXXXX.vqf");
    if (QFile::encodeName(name).size() > NAME_MAX)
        name = QStringLiteral(".tolvane-XXXXXX.vqf");
    const QString pattern = PathHelpers::folderOf(vqfPath) + QLatin1Char('/') + name;
    return JobFormats::windowsCanOpen(pattern) ? pattern : job.path() + QStringLiteral("/output-XXXXXX.vqf");
}
}

QString EncoderOutput::path() const
{
    return outputName_.isEmpty() ? QString() : outputFolder_.currentPath() + QLatin1Char('/') + outputName_;
}

QString EncoderOutput::vqfPath() const
{
    return vqfFolder_.currentPath() + QLatin1Char('/') + vqfName_;
}

bool EncoderOutput::reserve(const QString& vqfPath, const JobFolder& job, TemporaryFiles& temporaries, QString* error)
{
    vqfFolder_ = FolderHandle(PathHelpers::folderOf(vqfPath));
    vqfName_ = PathHelpers::fileNameOf(vqfPath);
    QTemporaryFile file(outputPattern(vqfPath, job));
    file.setAutoRemove(false);
    if (!file.open()) {
        *error = file.errorString();
        return false;
    }
    giveUsersMode(file.handle());
    outputFolder_ = FolderHandle(PathHelpers::folderOf(file.fileName()));
    outputName_ = PathHelpers::fileNameOf(file.fileName());
    temporaries.add(file.fileName());
    return true;
}

bool EncoderOutput::commit(QString* error)
{
    const QString from = path();
    const QString to = vqfPath();
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    if (errno != EXDEV) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const bool copied = copyInPlace(from, to, error);
    QFile::remove(from);
    return copied;
}

void EncoderOutput::discard()
{
    if (!outputName_.isEmpty())
        QFile::remove(path());
}
