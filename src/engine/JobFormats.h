#pragma once

#include "core/BatchEntry.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

struct RunOptions;

// The two ways of telling an encoder what to do: the SoundVQ script file
// and the NTT command line.
namespace JobFormats {

// fromMp3: the file was decoded from an MP3, which its comment says.
// "11KHz-8Kbps" .. "44KHz-48Kbps" for the rate of one channel.
QString modeText(quint8 channelBitrate);
// A tag value that cannot end its script line or its quotes early.
QString scriptValue(const QString& value);
// The thirteen lines of "VQEnc.scr", CR LF, in Windows-1252.
QByteArray script(const BatchEntry& entry, const QString& inputPath, const QString& outputPath, const RunOptions& options, bool fromMp3);

struct NttCommand {
    // The command line as the log shows it.
    QString line;
    QStringList arguments;
    // Indices of the arguments that are file paths.
    QList<int> pathArguments;
};
// Tags reach the encoder as a Windows-1252 program receives them.
NttCommand nttCommand(const QString& encoderPath, const BatchEntry& entry, const QString& rawPath,
    const QString& outputPath, const RunOptions& options, bool fromMp3);

// The arguments of Tolvane's own encoder: total bit rate, channels,
// quality, the tags as they are (empty ones left out), input and output.
QStringList ownArguments(const BatchEntry& entry, const QString& inputPath, const QString& outputPath,
    const RunOptions& options, bool fromMp3);

// Characters Windows-1252 cannot hold become "?".
QByteArray toWindows1252(const QString& text);
// The text as a Windows-1252 program receives it: "?" for what it cannot hold.
QString windows1252Text(const QString& text);
bool fitsWindows1252(const QString& text);
// Whether a Windows program can open the path as it is: Windows-1252 text
// without the characters Windows forbids in names (a backslash would split
// a name into folders), nor line ends, and no name that Windows takes for a
// device ("con.wav") or cuts short (a trailing dot or blank).
bool windowsCanOpen(const QString& path);
// Whether the entry's four tags reach the VQF without a "?" in place of a
// character.
bool tagsFitWindows1252(const BatchEntry& entry);
// Said once for an entry whose tags lost characters.
QString lostTagCharactersMessage(const QString& sourcePath);

}
