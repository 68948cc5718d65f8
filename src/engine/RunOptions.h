#pragma once

#include "core/BatchEntry.h"
#include "platform/EncoderKind.h"

#include <QString>

class AppContext;
class UserSettings;

// What a run works with, fixed when it starts: the options may change
// meanwhile, but every file of a run is converted the same way. The
// Convert dialog and the command line each build one; the rules they
// share are here.
struct RunOptions {
    EncoderKind encoder = EncoderKind::Ntt;
    QString svqPath;
    QString nttPath;
    QString ownPath;
    quint8 channelCount = 2;
    quint8 channelBitrate = 48;
    bool highQuality = true;
    bool skipExisting = true;
    bool idle = true;
    bool showEncoder = false;
    // Empty means beside the source file.
    QString tempFolder;
    // How many files may convert at once.
    int concurrentFiles = 1;

    static constexpr int kMostFiles = 16;
    // Without a choice, one file per processor core, up to this many.
    static constexpr int kDefaultMostFiles = 8;
    // The most files one run takes.
    static constexpr int kMostEntries = 10000;
    // Below this an MP3 would only lose more: it is not converted.
    static constexpr int kLowestMp3Kbps = 128;

    // The stored choices, with the channels the stored mode gives and the
    // first bit rate offered for them.
    static RunOptions fromSettings(AppContext& context);
    // The stored number of files at once, within its bounds.
    static int concurrentFilesSetting(const UserSettings& settings);

    // kbps is for all channels together, as the choices offer it.
    void setBitrate(int channels, int kbps);
    // The run's entry for a file: the tags the encoder cannot store are
    // left out.
    BatchEntry entry(const QString& path, const QString& title, const QString& artist, const QString& copyright,
        const QString& comment) const;
};
