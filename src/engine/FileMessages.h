#pragma once

#include <QString>

// Lines of the message window that are about one file name it first.
namespace FileMessages {

// "'/music/song.wav': " followed by the text.
QString about(const QString& path, const QString& text);

}
