/*
 * Lays out program, prefix, config and data folders under a temporary root, with one settings
 * store and an application context over them. newContext() replaces the context but keeps the
 * settings store, so a test can act out a restart. startMainWindow() does that, sets the site
 * address, and runs start-up with the scripted dialogs, the recording or desktop opener, and the
 * recording launcher.
 */
#include "TestEnvironment.h"

#include "shell/MainWindow.h"
#include "shell/Startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

TestEnvironment::TestEnvironment()
{
    QDir(root()).mkpath(QStringLiteral("program"));
    QDir(root()).mkpath(QStringLiteral("wine"));
    // Both variables point inside the root and are set before the settings store is created;
    // variables_ restores them when the environment ends.
    variables_.set("XDG_CONFIG_HOME", path(QStringLiteral("config")).toUtf8());
    variables_.set("XDG_DATA_HOME", path(QStringLiteral("data")).toUtf8());
    settings_ = std::make_unique<SettingsStore>();
    newContext();
}

QString TestEnvironment::programFolder() const
{
    return path(QStringLiteral("program"));
}

QString TestEnvironment::winePrefix() const
{
    return path(QStringLiteral("wine"));
}

QString TestEnvironment::path(const QString& relative) const
{
    return root() + QLatin1Char('/') + relative;
}

AppContext& TestEnvironment::newContext()
{
    // The old context is destroyed before the new one is built, so two never exist at once.
    context_.reset();
    context_ = std::make_unique<AppContext>(
        Paths(programFolder(), path(QStringLiteral("data/Tolvane")), winePrefix()), *settings_);
    return *context_;
}

void TestEnvironment::installOwnEncoder() const
{
    QDir().mkpath(programFolder());
    for (const QString& name : {QStringLiteral("tolvane-twinvq"), QStringLiteral("twinvq-tables.bin")}) {
        // Removes first because QFile::copy does not overwrite an existing file.
        QFile::remove(programFolder() + QLatin1Char('/') + name);
        QFile::copy(QStringLiteral(TOLVANE_BUILT_PROGRAMS "/") + name, programFolder() + QLatin1Char('/') + name);
    }
}

void TestEnvironment::seedNormalStart()
{
    settings_->save("Settings", "FirstRun", "No");
    settings_->save("VersionInfo", "Tolvane", "0.4");
}

Desktop TestEnvironment::desktop()
{
    // Once useDesktopOpener() has run, the desktop opener replaces the recording one.
    Opener& opener = desktopOpener_ ? static_cast<Opener&>(*desktopOpener_) : opener_;
    return {dialogs_, opener, launcher_};
}

void TestEnvironment::useDesktopOpener()
{
    desktopOpener_.emplace(dialogs_);
}

std::unique_ptr<MainWindow> TestEnvironment::startMainWindow(const QUrl& siteBase)
{
    AppContext& fresh = newContext();
    fresh.siteBase = siteBase;
    // The caller owns the window returned by start-up.
    return std::unique_ptr<MainWindow>(Startup(fresh, desktop()).run());
}

QString TestEnvironment::writeFile(const QString& relative, const QByteArray& bytes) const
{
    const QString full = path(relative);
    QDir().mkpath(QFileInfo(full).path());
    QFile file(full);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return full;
}

QString TestEnvironment::installSoundVqAtDefaultLocation() const
{
    return writeFile(QStringLiteral("wine/drive_c/Program Files/YAMAHA/SoundVQenc/SVQbatch.exe"), "MZ stand-in");
}

bool TestEnvironment::holdLockElsewhere(QProcess& holder) const
{
    holder.start(QCoreApplication::applicationDirPath() + QStringLiteral("/instance_lock_holder"), {programFolder()});
    // True only when the helper's first output, within ten seconds, is exactly "locked\n"; other
    // output or no output gives false.
    return holder.waitForReadyRead(10000) && holder.readAllStandardOutput() == "locked\n";
}
