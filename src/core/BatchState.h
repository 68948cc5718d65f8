#pragma once

#include "core/BatchArray.h"

#include <QList>
#include <QString>
#include <QStringList>

// The state of the conversion run in progress.
struct BatchState {
    BatchArray entries;
    qint16 CurrentIndex = 0;
    // The current entry's intermediate file: the temporary WAV, its ".raw"
    // form, or the restored WAV.
    QString WorkPath;
    bool FromMp3 = false;
    bool DecodingInProgress = false;
    // The NTT command line as logged, and what actually starts it.
    QString NttCommand;
    QString NttProgram;
    QStringList NttArguments;
    QList<int> NttPathArguments;
    quint8 ChannelCount = 2;
    quint8 ChannelBitrate = 48;
    bool running = false;
    // The encoder a run started with: the options may change meanwhile,
    // but a run finishes each entry with the encoder that began it.
    quint8 UseEncoder = 0;
    QString SvqPath;
    // Where the current entry's script went, and the file the NTT encoder
    // reads.
    QString ScriptPath;
    QString EncoderInput;
};
