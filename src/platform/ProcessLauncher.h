#pragma once

#include "platform/DetachedLauncher.h"

// Starts programs through QProcess, in their own folder.
class ProcessLauncher final : public DetachedLauncher {
public:
    bool startDetached(const QString& program, const QStringList& arguments) override;
};
