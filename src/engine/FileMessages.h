#pragma once

#include <QString>

// Lines of the message window and the log that name a file.
namespace FileMessages {

// "'/music/song.wav'": how every line names a file.
QString quoted(const QString& path);
// "'/music/song.wav': " followed by the text.
QString about(const QString& path, const QString& text);

}
