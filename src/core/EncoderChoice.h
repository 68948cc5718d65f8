#pragma once

#include "platform/EncoderKind.h"

class Paths;
class UserSettings;

// What the encoder a user chose means for the list, the tags and the bit
// rates, and which one an account that never chose uses.
class EncoderChoice {
public:
    // Whether the encoder writes artist and copyright tags, so the list and
    // the tag editor show them.
    static bool writesEveryTag(EncoderKind encoder);
    // Whether every bit rate down to 8 kbit/s is offered, not only 96/80
    // and 48/40.
    static bool offersEveryBitrate(EncoderKind encoder);
    // The stored choice, else what an account that never chose uses.
    static EncoderKind stored(const UserSettings& settings, const Paths& paths);

private:
    // The NTT encoder when its VQenc.exe is in place, else Tolvane's own.
    static EncoderKind fallback(const Paths& paths);
};
