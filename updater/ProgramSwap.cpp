/*
 * Replaces the old program file with the new one: checks that the new file exists, copies the old
 * file's permissions onto it, then renames it over the old path, recording a message in error_ at
 * the first failing step.
 */
#include "ProgramSwap.h"

#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

ProgramSwap::ProgramSwap(QString oldProgram, QString newProgram)
    : oldProgram_(std::move(oldProgram)), newProgram_(std::move(newProgram))
{
}

bool ProgramSwap::replace()
{
    if (!QFileInfo(newProgram_).isFile()) {
        error_ = QStringLiteral("the new program %1 does not exist").arg(newProgram_);
        return false;
    }
    // The program keeps the run bits it had.
    const QFile::Permissions oldPermissions = QFile::permissions(oldProgram_);
    // Empty permissions, as for a missing old file, are not copied, so the new file keeps its own.
    if (oldPermissions && !QFile::setPermissions(newProgram_, oldPermissions)) {
        error_ = QStringLiteral("cannot set the permissions of %1").arg(newProgram_);
        return false;
    }
    // A rename within one file system replaces the old file atomically.
    std::error_code failure;
    std::filesystem::rename(QFile::encodeName(newProgram_).toStdString(),
        QFile::encodeName(oldProgram_).toStdString(), failure);
    if (failure) {
        error_ = QStringLiteral("cannot move %1 to %2: %3")
                     .arg(newProgram_, oldProgram_, QString::fromStdString(failure.message()));
        return false;
    }
    return true;
}
