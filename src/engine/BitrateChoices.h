#pragma once

#include <QList>

// The bit rates offered for an encoder and a channel count, in kbit/s for
// all channels together; the first is the one offered first.
class BitrateChoices {
public:
    // 0 the NTT encoder, 1 the SoundVQ encoder.
    static QList<int> offered(quint8 encoder, int channels);
};
