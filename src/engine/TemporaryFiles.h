#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The temporary files of the entry in progress (decoded WAV, script,
// converted input, name aliases), named in a record on disk as they are
// made, so that a start after a crash or a kill can remove what that run
// left behind, and nothing else.
class TemporaryFiles {
public:
    explicit TemporaryFiles(QString recordFolder);

    // Records a file just made, together with which file it is; a name
    // recorded before its file exists is taken by name alone.
    void add(const QString& path);
    // Drops the names whose files are gone; a file that could not be
    // removed stays recorded for the next start.
    void forgetRemoved();
    // Removes the files a run that ended uncleanly left; returns those
    // removed.
    QStringList removeLeftovers();

private:
    struct Entry {
        QString path;
        QByteArray identity;
    };

    QList<Entry> recorded() const;
    void append(const Entry& entry);

    QString recordPath_;
};
