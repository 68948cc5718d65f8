#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The temporary files and folders of the entry in progress and its running
// encoder, named in a record on disk as they are made, so that a start
// after a crash or a kill can end that encoder and remove what that run
// left behind, and nothing else.
class TemporaryFiles {
public:
    explicit TemporaryFiles(QString recordFolder);

    // Records a file just made, together with which file it is; a name
    // recorded before its file exists is taken by name alone.
    void add(const QString& path);
    // Records a folder of the program's own, removed whole at recovery.
    void addFolder(const QString& path);
    // Records a running encoder by its process identity, and forgets it.
    void addProcess(const QByteArray& identity);
    void removeProcess(const QByteArray& identity);
    // Drops the names whose files are gone; a file that could not be
    // removed stays recorded for the next start.
    void forgetRemoved();

    struct Recovery {
        QStringList removed;
        int encodersEnded = 0;
    };
    // Ends the encoders and removes the files a run that ended uncleanly
    // left.
    Recovery recover();

private:
    enum class Kind { File, Folder, Process };
    struct Entry {
        Kind kind = Kind::File;
        QString path;
        QByteArray identity;
    };

    QList<Entry> recorded() const;
    void append(const Entry& entry);
    static bool present(const Entry& entry);
    static bool removeIfSame(const Entry& entry);

    QString recordPath_;
};
