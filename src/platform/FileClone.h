#pragma once

#include <QString>

// Copies a file's first bytes into a new file: a reflink where the file
// system shares blocks, else an in-kernel copy. The source is only read.
namespace FileClone {

// Creates target (which must not exist) with the first `bytes` bytes of
// source; false with the system's reason in error, and no target left.
bool copyPrefix(const QString& source, const QString& target, qint64 bytes, QString* error);

}
