#pragma once

#include "RecordingLauncher.h"
#include "RecordingOpener.h"
#include "ScopedEnvironment.h"
#include "ScriptedDialogs.h"

#include "core/AppContext.h"
#include "platform/Desktop.h"
#include "platform/DesktopOpener.h"
#include "platform/Paths.h"
#include "platform/SettingsStore.h"

#include <QTemporaryDir>
#include <QUrl>

#include <memory>
#include <optional>

class MainWindow;
class QProcess;

// A temporary world for one test: program folder, settings file under a
// temporary XDG_CONFIG_HOME, data folder and wine prefix, and scripted
// dialogs, a recording opener and launcher. Nothing of the real user's is
// touched.
class TestEnvironment {
public:
    TestEnvironment();

    QString root() const { return root_.path(); }
    QString programFolder() const;
    QString winePrefix() const;
    QString path(const QString& relative) const;

    SettingsStore& settings() { return *settings_; }
    // A fresh context over the same folders and settings file, as a new
    // start of the program would see them.
    AppContext& newContext();
    AppContext& context() { return *context_; }

    ScriptedDialogs& dialogs() { return dialogs_; }
    RecordingOpener& opener() { return opener_; }
    RecordingLauncher& launcher() { return launcher_; }
    // What the program started here is handed.
    Desktop desktop();
    // From now on the desktop's real opener is handed out, its failure box
    // going to the scripted dialogs.
    void useDesktopOpener();

    // Settings of an account whose first run is over.
    void seedNormalStart();
    // Runs the start-up over a fresh context, as a new start of the program
    // would, and returns its main window.
    std::unique_ptr<MainWindow> startMainWindow(const QUrl& siteBase = QUrl());

    // Creates a file with the given bytes, and its folders.
    QString writeFile(const QString& relative, const QByteArray& bytes) const;
    // Installs a stand-in SoundVQ encoder at its standard place in the prefix.
    QString installSoundVqAtDefaultLocation() const;
    // Copies Tolvane's own encoder as built, with its tables, into the
    // program folder, as a package installs it.
    void installOwnEncoder() const;

    // Starts instance_lock_holder (beside the test) on the program folder;
    // true once it holds the lock, as another running Tolvane would.
    bool holdLockElsewhere(QProcess& holder) const;

    // Variables set here are given back when the environment ends.
    ScopedEnvironment& variables() { return variables_; }

private:
    ScopedEnvironment variables_;
    ScriptedDialogs dialogs_;
    RecordingOpener opener_;
    RecordingLauncher launcher_;
    std::optional<DesktopOpener> desktopOpener_;
    QTemporaryDir root_;
    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<AppContext> context_;
};
