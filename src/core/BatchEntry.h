#pragma once

#include <QString>

// One file of a conversion run and the tags its VQF gets.
struct BatchEntry {
    QString path;
    QString title;
    QString artist;
    QString copyright;
    QString comment;
};
