#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace EncoderProgress {

// The SoundVQ encoder shows its progress only in its window title, as a
// number before the first "%". Only the two characters before it count, one
// when the first of them is "(": "(42%)" gives 42, "(7%)" 7, "(100%)" 0.
// Anything unreadable gives 0.
int percentFromTitle(const QString& title);

// Tolvane's own encoder prints "progress N" lines, N from 0 to 100; any
// other line tells nothing.
std::optional<int> percentFromLine(const QByteArray& line);

}
