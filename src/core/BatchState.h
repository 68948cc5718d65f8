#pragma once

#include "core/BatchArray.h"

#include <QString>

// The state of the conversion run in progress.
struct BatchState {
    BatchArray entries;
    // The entry started last.
    qint16 CurrentIndex = 0;
    // The last NTT command line built since the start, as logged.
    QString NttCommand;
    quint8 ChannelCount = 2;
    quint8 ChannelBitrate = 48;
    bool running = false;
};
