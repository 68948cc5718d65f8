#pragma once

#include <QString>

#include <array>

// One row of the file list: the source's full path as key and text, a
// status icon and seven values by position (1 type, 2 bitrate, 3 size text,
// 4 title, then artist, copyright, comment with the SoundVQ encoder or the
// comment alone at 5 with the NTT encoder).
struct QueueRow {
    enum class Status { Red, Grey, Green };
    static constexpr int kValueCount = 7;

    QString path;
    Status status = Status::Grey;

    QString value(int position) const { return values[position - 1]; }
    void setValue(int position, const QString& text) { values[position - 1] = text; }

    std::array<QString, kValueCount> values;
    // The conversion's progress while the row converts; negative otherwise.
    int progress = -1;
};
