#pragma once

#include "platform/FolderHandle.h"

#include <QString>

class TemporaryFiles;

// A private folder (mode 0700, a unique name) for one entry's temporary
// files: the decoded WAV, the encoder's input, the SoundVQ script, and what
// the NTT encoder leaves beside its input. Beside the source it is hidden.
// Its name is recorded before anything goes into it, so that a start after
// a crash removes it whole.
class JobFolder {
public:
    JobFolder() = default;

    // Makes the folder in base (the source's folder when tempFolder is
    // empty); false with the system's reason. A base whose path a Windows
    // program could not open gives way to the system's temporary folder.
    bool make(const QString& tempFolder, const QString& sourcePath, TemporaryFiles& temporaries, QString* error);
    // Where the folder is now: the user may have renamed a folder above it.
    QString path() const;
    // A name in the folder: the stem when a Windows program can open it,
    // else a neutral one, with the extension.
    QString file(const QString& stemSource, const QString& extension) const;
    // Removes the folder and all in it; whether it is gone.
    bool remove();

private:
    QString path_;
    FolderHandle handle_;
};
