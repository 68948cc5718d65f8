#pragma once

#include <QString>

// Bit rate and tags of an MP3 file as the file list shows them. A file that
// cannot be read yields whatever could be read: empty texts, bit rate 0.
struct Mp3Probe {
    // Whether an MPEG audio frame was found: without one there is nothing
    // to convert, whatever the name says.
    bool hasAudio = false;
    int bitrateKbps = 0;
    // The audio's length, from a VBR header or a scan of its frames; 0 when
    // unknown.
    int durationMs = 0;
    QString title;
    QString artist;
    QString copyright;
    QString comment;

    static Mp3Probe read(const QString& path);
    // Reads from a descriptor open for reading, which the probe closes.
    static Mp3Probe read(int fd);
    // The copyright text and the copyright number joined as the list shows
    // them: "text - number", " - number" without text, empty for neither.
    static QString joinCopyright(const QString& text, qint16 number);
};
