#pragma once

#include <QByteArray>
#include <QProcess>

// An X server of the test's own (Xvfb) on a display number it picks itself;
// display() is empty when none could be started.
class XServer {
public:
    XServer();
    ~XServer();

    QByteArray display() const { return display_; }

private:
    QProcess server_;
    QByteArray display_;
};
