#pragma once

#include <QString>

class AppContext;

// What a run works with, taken once when the user presses Continue: the
// options may change meanwhile, but every file of a run is converted the
// same way.
struct RunOptions {
    // 0 the built-in NTT encoder, 1 the external SoundVQ encoder.
    quint8 encoder = 0;
    QString svqPath;
    QString nttPath;
    quint8 channelCount = 2;
    quint8 channelBitrate = 48;
    bool highQuality = true;
    bool skipExisting = true;
    bool idle = true;
    bool showEncoder = false;
    // Empty means beside the source file.
    QString tempFolder;

    static RunOptions capture(AppContext& context);
};
