#pragma once

#include "platform/DetachedLauncher.h"

#include <QList>

// Keeps what would have been started, starts nothing and reports success.
class RecordingLauncher final : public DetachedLauncher {
public:
    struct Started {
        QString program;
        QStringList arguments;
    };

    bool startDetached(const QString& program, const QStringList& arguments) override;

    const QList<Started>& started() const { return started_; }

private:
    QList<Started> started_;
};
