#pragma once

#include <QString>

// What an earlier version of the program left when it was killed while the
// NTT encoder read a WAV: the WAV renamed to ".raw" with its first 44 bytes
// zeroed, and the saved header (and the WAV's modification time) in
// "Tolvane.wavheader" in the record folder. Returns the ".raw" path, or
// empty when the WAV could not be read.
namespace OldHeaderStrip {

QString leave(const QString& recordFolder, const QString& wavPath);

}
