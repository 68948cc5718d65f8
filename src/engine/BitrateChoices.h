#pragma once

#include "platform/EncoderKind.h"

#include <QList>

// The bit rates offered for an encoder and a channel count, in kbit/s for
// all channels together; the first is the one offered first.
class BitrateChoices {
public:
    static QList<int> offered(EncoderKind encoder, int channels);
};
