#pragma once

#include <QList>

// The bit rates offered for an encoder and a channel count, in kbit/s for
// all channels together; the first is the one offered first.
class BitrateChoices {
public:
    // An EncoderChoice.
    static QList<int> offered(quint8 encoder, int channels);
};
