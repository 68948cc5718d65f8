#pragma once

#include "core/ActivityLog.h"
#include "core/MessageCenter.h"
#include "platform/EncoderKind.h"
#include "platform/InstanceLock.h"
#include "platform/Paths.h"
#include "platform/UserSettings.h"

#include <QString>
#include <QUrl>

class SettingsStore;

// The program-wide state and services that start-up sets up and every
// subsystem shares. Tests build their own with temporary folders.
class AppContext {
public:
    AppContext(Paths paths, SettingsStore& settings);

    const Paths& paths() const { return paths_; }
    UserSettings& settings() { return settings_; }
    const ActivityLog& log() const { return log_; }
    MessageCenter& messages() { return messages_; }
    InstanceLock& instanceLock() { return instanceLock_; }

    bool firstRun = false;
    // The encoder chosen, as loaded and as the options last applied it.
    EncoderKind useEncoder = EncoderKind::Ntt;
    QString svqPath;
    // Empty means beside the source file.
    QString tempFolder;
    float queuedKilobytes = 0.0f;
    // The maker's web site: pages, adverts and the update service.
    QUrl siteBase;

private:
    Paths paths_;
    UserSettings settings_;
    ActivityLog log_;
    MessageCenter messages_;
    InstanceLock instanceLock_;
};
