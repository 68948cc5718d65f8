/*
 * Checks in order that the program is a file, that it can be run, and that the tables file in the
 * same folder loads. The first check that fails gives the message, so a missing program is
 * reported before any tables problem.
 */
#include "engine/OwnEncoder.h"

#include "platform/Paths.h"
#include "twinvq/Tables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <string>

QString OwnEncoder::problem(const Paths& paths)
{
    const QFileInfo program(paths.ownEncoderPath());
    if (!program.isFile())
        return QDir::toNativeSeparators(program.filePath()) + QStringLiteral(" is missing");
    if (!program.isExecutable())
        return QDir::toNativeSeparators(program.filePath()) + QStringLiteral(" cannot be run");
    const QString tables = program.path() + QLatin1Char('/') + QString::fromUtf8(twinvq::Tables::fileName);
    std::string error;
    // The loader's own error text is passed on unchanged.
    if (!twinvq::Tables::load(QFile::encodeName(tables).toStdString(), error))
        return QString::fromStdString(error);
    return QString();
}
