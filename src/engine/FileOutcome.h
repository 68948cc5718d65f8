#pragma once

#include <QString>
#include <QStringList>

// How one file of a run ended, and what it has to say about it.
struct FileOutcome {
    enum class Kind {
        Converted,
        // Its VQF was there already, and the run keeps existing ones.
        Skipped,
        Failed,
        Cancelled,
    };

    Kind kind = Kind::Failed;
    // Its lines for the message window, as the file said them.
    QString text;
    // Those lines but the one that only says how it ended, without time
    // stamps.
    QStringList details;
    // Whether it got as far as its encoder (started or not): the maker's
    // page follows such a file.
    bool reachedEncoder = false;
    // The file was not there: what an earlier run showed of it still holds.
    bool sourceMissing = false;
};
