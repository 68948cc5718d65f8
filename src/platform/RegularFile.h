#pragma once

#include <QIODevice>
#include <QString>

class QFile;

// Opens files named by the user only when they are regular files, or links
// to one: opening a pipe for reading waits for a writer that may never
// come, and a device such as /dev/zero never ends.
namespace RegularFile {

// A descriptor open for reading (and writing with forWriting), or -1 for
// anything that is not a regular file or cannot be opened. The caller
// closes it. size, when given, receives the file's size.
int openDescriptor(const QString& path, bool forWriting = false, qint64* size = nullptr);
void closeDescriptor(int fd);
// Opens file on path for reading, or reading and writing; false, with the
// file left closed, as for openDescriptor.
bool open(QFile& file, const QString& path, QIODevice::OpenMode mode);
// Whether path is a regular file that this program can open for reading.
bool canRead(const QString& path);

}
