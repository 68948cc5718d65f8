#pragma once

#include "core/BatchEntry.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The two ways of telling an encoder what to do: the SoundVQ script file
// and the NTT command line.
namespace JobFormats {

struct Settings {
    quint8 channelCount = 2;
    quint8 channelBitrate = 48;
    bool highQuality = true;
    bool fromMp3 = false;
};

// "11KHz-8Kbps" .. "44KHz-48Kbps" for the rate of one channel.
QString modeText(quint8 channelBitrate);
// A tag value that cannot end its script line or its quotes early.
QString scriptValue(const QString& value);
// The thirteen lines of "VQEnc.scr", CR LF, in Windows-1252.
QByteArray script(const BatchEntry& entry, const QString& inputPath, const QString& outputPath, const Settings& settings);

struct NttCommand {
    // The command line as the log shows it.
    QString line;
    QStringList arguments;
    // Indices of the arguments that are file paths.
    QList<int> pathArguments;
};
NttCommand nttCommand(const QString& encoderPath, const BatchEntry& entry, const QString& rawPath,
    const QString& outputPath, const Settings& settings);

// Characters Windows-1252 cannot hold become "?".
QByteArray toWindows1252(const QString& text);

}
