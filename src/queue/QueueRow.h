#pragma once

#include <QString>

#include <array>

// One row of the file list: the source's full path as key and text, a
// status icon and its values by name. The tags are kept whichever encoder
// is chosen, so a change of encoder hides a tag but never moves it.
struct QueueRow {
    enum class Status { Red, Grey, Green };
    enum class Field { Type, Bitrate, Size, Title, Artist, Copyright, Comment, Count };

    QString path;
    Status status = Status::Grey;

    QString value(Field field) const { return values[static_cast<size_t>(field)]; }
    void setValue(Field field, const QString& text) { values[static_cast<size_t>(field)] = text; }

    std::array<QString, static_cast<size_t>(Field::Count)> values;
    // The conversion's progress while the row converts; negative otherwise.
    int progress = -1;
    // What its conversion is doing or how it ended, in words, for those
    // who do not see the icon; empty before the first run.
    QString state;
};
