#pragma once

#include <QString>

// Path operations shared by the log, the queue and the engine. Paths use "/".
namespace PathHelpers {

// The path up to the last "." of its file name; the whole path when the
// file name has none.
QString stripExtension(const QString& path);
// The part after the last "/".
QString fileNameOf(const QString& path);
// The part before the last "/".
QString folderOf(const QString& path);
// Deletes a file, trying up to 1000 times in a row; whether it is gone.
// False for a file that did not exist. When an attempt failed, the reason
// of the last one goes to lastError if given.
bool deleteFileRetry(const QString& path, QString* lastError = nullptr);

}
