#include "engine/Windows1252Aliases.h"

#include "core/AppContext.h"
#include "engine/JobFormats.h"
#include "engine/NttInput.h"
#include "engine/TemporaryFiles.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <filesystem>

Windows1252Aliases::Windows1252Aliases(AppContext& context, TemporaryFiles& temporaries)
    : context_(context), temporaries_(temporaries)
{
}

Windows1252Aliases::~Windows1252Aliases()
{
    finish(false);
}

// The temporary folder when its own path fits, else the system's; empty
// when neither does.
QString Windows1252Aliases::folder() const
{
    for (const QString& candidate : {NttInput::conversionFolder(context_.tempFolder), Paths::systemTempFolder()}) {
        if (JobFormats::windowsCanOpen(candidate))
            return candidate;
    }
    return QString();
}

QString Windows1252Aliases::freeName(const QString& folder, const QString& real) const
{
    const QString suffix = QFileInfo(real).suffix();
    const QString extension = JobFormats::fitsWindows1252(suffix) && !suffix.isEmpty() ? QLatin1Char('.') + suffix : QString();
    const QString stem = folder + QStringLiteral("/tolvane-") + QString::number(QCoreApplication::applicationPid())
        + QLatin1Char('-');
    QString name;
    for (int n = 1; name.isEmpty() || QFileInfo(name).exists() || QFileInfo(name).isSymLink(); ++n)
        name = stem + QString::number(n) + extension;
    return name;
}

QString Windows1252Aliases::input(const QString& path)
{
    const QString aliasFolder = folder();
    if (JobFormats::windowsCanOpen(path) || aliasFolder.isEmpty())
        return path;
    const QString alias = freeName(aliasFolder, path);
    // A copy where the file system takes no links.
    if (!QFile::link(path, alias) && !QFile::copy(path, alias))
        return path;
    temporaries_.add(alias);
    aliases_.append({alias, path, false});
    return alias;
}

QString Windows1252Aliases::output(const QString& path)
{
    const QString aliasFolder = folder();
    if (JobFormats::windowsCanOpen(path) || aliasFolder.isEmpty())
        return path;
    const QString alias = freeName(aliasFolder, path);
    temporaries_.add(alias);
    aliases_.append({alias, path, true});
    return alias;
}

// The real file is replaced in one step once the new one is whole beside
// it, so a failure (a full disk, another file system) leaves it as it was.
bool Windows1252Aliases::replaceWith(const QString& from, const QString& to)
{
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString(), error);
    if (!error)
        return true;
    QFile source(from);
    QSaveFile target(to);
    if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly))
        return false;
    while (!source.atEnd()) {
        const QByteArray block = source.read(1 << 20);
        if (block.isEmpty() || target.write(block) != block.size()) {
            target.cancelWriting();
            return false;
        }
    }
    return target.commit();
}

void Windows1252Aliases::finish(bool keepOutput)
{
    for (const Alias& alias : std::as_const(aliases_)) {
        // The encoder would have replaced a VQF standing at the real name.
        if (alias.isOutput && keepOutput && QFileInfo::exists(alias.alias))
            replaceWith(alias.alias, alias.real);
        QFile::remove(alias.alias);
    }
    aliases_.clear();
}
