#pragma once

#include <QtGlobal>

// The encoders a user can choose. The numbers are the ones the settings file
// stores and the site is told.
enum class EncoderKind : quint8 {
    Ntt = 0,
    SoundVq = 1,
    // Tolvane's own TwinVQ encoder, beside the program.
    Own = 2,
};
