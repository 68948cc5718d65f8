#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The state of one entry of a run while it converts.
struct JobState {
    // The entry's place in the batch, and so its row (from 1).
    int index = 0;
    // The entry's intermediate file: the temporary WAV, or the NTT input
    // it became.
    QString WorkPath;
    bool FromMp3 = false;
    bool DecodingInProgress = false;
    // What starts the NTT encoder, and where the SoundVQ script went.
    QString NttProgram;
    QStringList NttArguments;
    QList<int> NttPathArguments;
    QString ScriptPath;
    // What Tolvane's own encoder is given.
    QStringList OwnArguments;
};
