#pragma once

#include "queue/Mp3Probe.h"

#include <QString>

#include <optional>

// A file offered for conversion, as admission sees it: the same rules for
// the list and for a run without a window.
struct SourceFile {
    QString path;
    bool mp3 = false;
    qint64 bytes = 0;
    // An MP3's bit rate and tags.
    Mp3Probe probe;

    // Whether the name ends as an MP3 or WAV file's does.
    static bool hasAudioEnding(const QString& path);
    // Whether the name reached the program with U+FFFD in place of bytes
    // that are not UTF-8, so that no file answers to it any more: such a
    // file cannot be opened by its name.
    static bool nameNotUtf8(const QString& path);
    // Nothing for what is refused: a name of another kind, no regular file
    // that opens, an empty file, an MP3 without audio. refusal, when given,
    // receives why, in words that follow the file's name ("is empty").
    static std::optional<SourceFile> examine(const QString& path, QString* refusal = nullptr);
};
