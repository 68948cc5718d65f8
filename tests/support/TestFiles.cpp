/*
 * Test helpers for files. One reads a file whole and gives an empty array when it cannot be
 * opened. The other runs the lame command to encode a WAV into an MP3 and reports success only on
 * a normal exit with code 0 within 30 seconds.
 */
#include "TestFiles.h"

#include <QFile>
#include <QProcess>

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool encodeMp3(const QString& wav, const QString& mp3, const QStringList& lameOptions)
{
    QProcess lame;
    lame.start(QStringLiteral("lame"), QStringList{QStringLiteral("--quiet")} + lameOptions + QStringList{wav, mp3});
    return lame.waitForFinished(30000) && lame.exitStatus() == QProcess::NormalExit && lame.exitCode() == 0;
}
