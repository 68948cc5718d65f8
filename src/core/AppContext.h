#pragma once

#include "core/ActivityLog.h"
#include "core/MessageCenter.h"
#include "platform/InstanceLock.h"
#include "platform/Paths.h"
#include "platform/SettingsStore.h"

#include <QString>
#include <QUrl>

// The program-wide state and services that start-up sets up and every
// subsystem shares. Tests build their own with temporary folders.
class AppContext {
public:
    AppContext(Paths paths, SettingsStore& settings);

    const Paths& paths() const { return paths_; }
    SettingsStore& settings() { return settings_; }
    const ActivityLog& log() const { return log_; }
    MessageCenter& messages() { return messages_; }
    InstanceLock& instanceLock() { return instanceLock_; }

    bool firstRun = false;
    // "Settings"/"UseEncoder" as loaded: see EncoderChoice.
    quint8 useEncoder = 0;
    QString svqPath;
    // Empty means beside the source file.
    QString tempFolder;
    float queuedKilobytes = 0.0f;
    // The maker's web site: pages, adverts and the update service.
    QUrl siteBase;

private:
    Paths paths_;
    SettingsStore& settings_;
    ActivityLog log_;
    MessageCenter messages_;
    InstanceLock instanceLock_;
};
