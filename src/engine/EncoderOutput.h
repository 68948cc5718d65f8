#pragma once

#include "platform/FolderHandle.h"

#include <QString>

class JobFolder;
class TemporaryFiles;

// Where an encoder writes: a hidden, unique name beside the VQF, ending in
// ".vqf" as the encoders expect. Only a checked output replaces the VQF, in
// one rename; anything else is removed, so a failing, crashing, killed or
// cancelled encoder never touches an existing VQF.
class EncoderOutput {
public:
    // Reserves the name (the file is made empty); false with the system's
    // reason, for example for a folder that cannot be written. A folder
    // whose path a Windows program could not open gives way to the job's
    // folder.
    bool reserve(const QString& vqfPath, const JobFolder& job, TemporaryFiles& temporaries, QString* error);
    // Both follow their folders, should the user rename one meanwhile.
    QString path() const;
    QString vqfPath() const;
    // Puts the output in place of the VQF; false with the reason.
    bool commit(QString* error);
    void discard();

private:
    FolderHandle outputFolder_;
    QString outputName_;
    FolderHandle vqfFolder_;
    QString vqfName_;
};
