#pragma once

#include <QString>
#include <QStringList>

// The temporary files of the entry in progress (decoded WAV, script), named
// in a record on disk as they are made, so that a start after a crash or a
// kill can remove what that run left behind.
class TemporaryFiles {
public:
    explicit TemporaryFiles(QString recordFolder);

    void add(const QString& path);
    // The entry is over and has removed its files itself; a file that
    // could not be removed stays recorded for the next start.
    void forgetRemoved();
    // Removes the files a run that ended uncleanly left; returns those
    // removed.
    QStringList removeLeftovers();

private:
    QStringList recorded() const;
    void rewrite(const QStringList& paths);

    QString recordPath_;
};
