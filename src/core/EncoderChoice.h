#pragma once

#include <QtGlobal>

class Paths;
class SettingsStore;

// The encoder a user chose, as "Settings"/"UseEncoder" stores it. Any
// stored number that names no encoder stands for the NTT encoder.
class EncoderChoice {
public:
    static constexpr quint8 kNtt = 0;
    static constexpr quint8 kSoundVq = 1;
    // Tolvane's own TwinVQ encoder, beside the program.
    static constexpr quint8 kOwn = 2;

    // The encoder a stored number stands for.
    static quint8 known(double stored);
    // Whether the encoder writes artist and copyright tags, so the list and
    // the tag editor show them.
    static bool writesEveryTag(quint8 encoder);
    // Whether every bit rate down to 8 kbit/s is offered, not only 96/80
    // and 48/40.
    static bool offersEveryBitrate(quint8 encoder);
    // What an account that never chose uses: the NTT encoder when its
    // VQenc.exe is in place, else Tolvane's own.
    static quint8 fallback(const Paths& paths);
    // "Settings"/"UseEncoder" as a number, the fallback when it is absent.
    static double stored(const SettingsStore& settings, const Paths& paths);
};
