#pragma once

#include <QString>
#include <QStringList>

// Starts a program as a separate process that outlives this one.
class DetachedLauncher {
public:
    virtual ~DetachedLauncher() = default;

    // Whether the program could be started.
    virtual bool startDetached(const QString& program, const QStringList& arguments = {}) = 0;
};
