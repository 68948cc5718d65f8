#pragma once

#include <QString>

// One file of a conversion run and the tags its VQF gets.
struct BatchEntry {
    QString FileName;
    QString Title;
    QString Artist;
    QString Copyright;
    QString Comment;
};
