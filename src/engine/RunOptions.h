#pragma once

#include "platform/EncoderKind.h"

#include <QString>

class AppContext;
class UserSettings;

// What a run works with, taken once when the user presses Continue: the
// options may change meanwhile, but every file of a run is converted the
// same way.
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

    static RunOptions capture(AppContext& context);
    // The number of files chosen to convert at once, within its bounds.
    static int concurrentFilesSetting(const UserSettings& settings);
};
