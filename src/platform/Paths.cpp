/*
 * Derives the program's folders from its own location, the per-user data location and the wine
 * prefix, then looks on disk for files inside them. The SoundVQ path is matched one component at a
 * time against the prefix's real entries. The NTT encoder is searched in a fixed order. The log
 * folder is chosen by actually creating a file in it.
 */
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {
const QStringList kSvqInstallPath = {QStringLiteral("drive_c"), QStringLiteral("Program Files"),
    QStringLiteral("YAMAHA"), QStringLiteral("SoundVQenc"), QStringLiteral("SVQbatch.exe")};

QString matchCaseInsensitive(const QString& folder, const QString& name)
{
    // An exact match is tried before listing the folder; otherwise the first entry equal to the
    // name ignoring case wins.
    if (QFileInfo::exists(folder + QLatin1Char('/') + name))
        return name;
    const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    // Empty when no entry matches, which includes a folder that does not exist.
    return QString();
}

bool canWriteInto(const QString& folder)
{
    // Opening a real file tests the folder as it behaves; the probe is removed when it goes out of
    // scope.
    QTemporaryFile probe(folder + QStringLiteral("/.tolvane-write-probe-XXXXXX"));
    return probe.open();
}
}

Paths::Paths(QString programFolder, QString dataFolder, QString winePrefix)
    : programFolder_(std::move(programFolder)), dataFolder_(std::move(dataFolder)), winePrefix_(std::move(winePrefix))
{
}

Paths Paths::forApplication()
{
    // An unset or empty WINEPREFIX means ~/.wine.
    QString prefix = qEnvironmentVariable("WINEPREFIX");
    if (prefix.isEmpty())
        prefix = QDir::homePath() + QStringLiteral("/.wine");
    return Paths(QCoreApplication::applicationDirPath(),
        QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation), prefix);
}

QString Paths::systemTempFolder()
{
    return QDir::tempPath();
}

QString Paths::svqDefaultLocation() const
{
    QString resolved = winePrefix_;
    for (const QString& part : kSvqInstallPath) {
        const QString match = matchCaseInsensitive(resolved, part);
        // Once one part is missing, the whole install path is returned unresolved below the
        // prefix.
        if (match.isEmpty())
            return winePrefix_ + QLatin1Char('/') + kSvqInstallPath.join(QLatin1Char('/'));
        resolved += QLatin1Char('/') + match;
    }
    return resolved;
}

QString Paths::userFolder() const
{
    // A data folder "a/b/c" gives "a/b".
    return QFileInfo(dataFolder_).path();
}

QString Paths::nttEncoderPath() const
{
    const QStringList places = nttEncoderPlaces();
    for (const QString& folder : places) {
        const QString encoder = folder + QStringLiteral("/VQenc.exe");
        // isFile passes over a folder named VQenc.exe.
        if (QFileInfo(encoder).isFile())
            return encoder;
    }
    // places always holds two entries, so the fallback is the program folder's path.
    return places.first() + QStringLiteral("/VQenc.exe");
}

QStringList Paths::nttEncoderPlaces() const
{
    return {programFolder_, userFolder()};
}

QString Paths::ownEncoderPath() const
{
    return programFolder_ + QStringLiteral("/tolvane-twinvq");
}

QString Paths::logFolder() const
{
    if (canWriteInto(programFolder_))
        return programFolder_;
    // Whether mkpath worked is not checked; the data folder is returned either way.
    QDir().mkpath(dataFolder_);
    return dataFolder_;
}
