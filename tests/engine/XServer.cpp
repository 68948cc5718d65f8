/*
 * Starts Xvfb with -displayfd 1, so the server writes the display number it picked to standard
 * output, then reads that line for up to 15 seconds.
 */
#include "XServer.h"

#include <QElapsedTimer>
#include <QStandardPaths>

XServer::XServer()
{
    const QString program = QStandardPaths::findExecutable("Xvfb");
    if (program.isEmpty())
        return;
    server_.start(program, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "320x240x24"});
    QByteArray number;
    QElapsedTimer clock;
    clock.start();
    while (!number.endsWith('\n') && server_.state() != QProcess::NotRunning && clock.elapsed() < 15000) {
        server_.waitForReadyRead(100);
        number += server_.readAllStandardOutput();
    }
    if (number.endsWith('\n'))
        display_ = ":" + number.trimmed();
}

XServer::~XServer()
{
    server_.kill();
    server_.waitForFinished(5000);
}
