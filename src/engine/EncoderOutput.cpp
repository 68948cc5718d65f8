#include "engine/EncoderOutput.h"

#include "engine/JobFolder.h"
#include "engine/JobFormats.h"
#include "engine/TemporaryFiles.h"
#include "platform/PathHelpers.h"

#include <QFile>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

namespace {
// Across file systems a rename cannot work: the copy is made whole beside
// the VQF first, then takes its place in one step.
bool copyInPlace(const QString& from, const QString& to, QString* error)
{
    QFile source(from);
    QSaveFile target(to);
    if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly)) {
        *error = source.isOpen() ? target.errorString() : source.errorString();
        return false;
    }
    while (!source.atEnd()) {
        const QByteArray block = source.read(1 << 20);
        if (block.isEmpty() || target.write(block) != block.size()) {
            *error = target.errorString();
            target.cancelWriting();
            return false;
        }
    }
    if (!target.commit()) {
        *error = target.errorString();
        return false;
    }
    return true;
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
    vqfFolder_ = FolderHandle(PathHelpers::FolderOf(vqfPath));
    vqfName_ = PathHelpers::FileNameOf(vqfPath);
    const QString folder = PathHelpers::FolderOf(vqfPath);
    const QString stem = PathHelpers::FileNameOf(PathHelpers::StripExtension(vqfPath));
    QString pattern = folder + QStringLiteral("/.") + stem + QStringLiteral(".tolvane-XXXXXX.vqf");
    if (!JobFormats::windowsCanOpen(pattern))
        pattern = job.path() + QStringLiteral("/output-XXXXXX.vqf");
    QTemporaryFile file(pattern);
    file.setAutoRemove(false);
    if (!file.open()) {
        *error = file.errorString();
        return false;
    }
    // The VQF gets the mode any new file of the user's gets, not the
    // private one of a temporary file.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(file.handle(), 0666 & ~mask);
    outputFolder_ = FolderHandle(PathHelpers::FolderOf(file.fileName()));
    outputName_ = PathHelpers::FileNameOf(file.fileName());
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
