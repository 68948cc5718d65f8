#pragma once

#include <QString>
#include <QStringList>

// The folders the program works with: its own folder (the encoder and the
// activity log live there), the per-user data folder that takes the log
// when the program's folder is read-only, and the system's temporary folder.
// The data folder sits inside the user's Tolvane folder, where a user whose
// program folder is read-only puts the NTT encoder.
class Paths {
public:
    Paths(QString programFolder, QString dataFolder, QString winePrefix);

    // Paths of the running application.
    static Paths forApplication();

    QString programFolder() const { return programFolder_; }
    QString dataFolder() const { return dataFolder_; }
    QString winePrefix() const { return winePrefix_; }

    // The folder that "TEMP" names on other systems.
    static QString systemTempFolder();

    // Where the SoundVQ batch encoder installs itself inside the wine prefix,
    // resolved without regard to letter case as wine does. When no such file
    // exists, the path as the installer would name it.
    QString svqDefaultLocation() const;

    // The user's own Tolvane folder: the data folder's parent.
    QString userFolder() const;
    // The NTT encoder the program uses: the program folder's VQenc.exe when it
    // exists, else the user folder's when that exists, else the program
    // folder's path.
    QString nttEncoderPath() const;
    // Where VQenc.exe may go, in the order they are looked at.
    QStringList nttEncoderPlaces() const;
    // Tolvane's own encoder, which ships in the program's folder.
    QString ownEncoderPath() const;

    // The program's folder when it can be written, else the data folder.
    QString logFolder() const;

private:
    QString programFolder_;
    QString dataFolder_;
    QString winePrefix_;
};
