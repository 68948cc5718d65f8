#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Real MP3 files for the queue tests: a generated tone encoded by lame,
// tags written by lame or by TagLib afterwards.
namespace Mp3Fixture {

// A 16-bit mono 44.1 kHz PCM WAV; a 440 Hz tone, or silence.
QByteArray wav(double seconds, bool silent = false);

// Silent MPEG-1 layer III frames of 128 kbps at 44.1 kHz, 417 bytes each,
// cut to the given size: the least a reader takes for MP3 audio.
QByteArray frames(qsizetype bytes);

// Encodes a tone of the given length with lame and its extra arguments
// (bitrate, --tt/--ta/--tc/--ty ...); true when lame made the file.
bool encode(const QString& mp3, double seconds, const QStringList& lameArgs);
// The same for a WAV of the caller's.
bool encodeWav(const QString& mp3, const QByteArray& wav, const QStringList& lameArgs);

// Writes title, artist, comment and year into the file's ID3v2 tag.
bool writeTags(const QString& mp3, const QString& title, const QString& artist, const QString& comment,
    unsigned year);
// Sets or replaces the ID3v2 copyright frame (TCOP).
bool writeCopyright(const QString& mp3, const QString& text);

// The size of the ID3v2 tag at the start of the file, header included;
// 0 without one.
qint64 id3v2Size(const QString& mp3);

}
