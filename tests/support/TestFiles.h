#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// A file's whole content; empty when it cannot be read.
QByteArray readAll(const QString& path);
// Encodes a WAV into an MP3 with lame and the given options.
bool encodeMp3(const QString& wav, const QString& mp3, const QStringList& lameOptions);
