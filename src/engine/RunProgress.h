#pragma once

#include <QList>
#include <QString>

// Where a run of several files stands: a line for each file converting,
// the whole run weighted by the files' audio lengths, and the time left
// once it can be told.
struct RunProgress {
    struct File {
        int index = 0;
        QString name;
        int percent = 0;
    };
    QList<File> files;
    int percent = 0;
    // Negative while unknown.
    int secondsLeft = -1;
};
