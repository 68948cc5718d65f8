#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Starts a program as a separate process that outlives this one. Tests
// switch to recording so that nothing is really started.
class ProcessLauncher {
public:
    struct Started {
        QString program;
        QStringList arguments;
    };

    // Whether the program could be started (always true while recording).
    static bool startDetached(const QString& program, const QStringList& arguments = {});

    static void beginRecording();
    static void endRecording();
    static const QList<Started>& started();

private:
    static bool recording_;
    static QList<Started> started_;
};
