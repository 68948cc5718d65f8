#pragma once

#include <QString>

// What the progress window of a one-file-at-a-time run shows.
struct FileStatus {
    QString title;
    QString status;
    QString detail;
    bool barVisible = false;
    int maximum = 100;
    int value = 0;
};
