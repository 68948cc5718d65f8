#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// One entry's temporary files and folders and its running encoder, named
// in a record of the entry's own beside the log as they are made
// ("Tolvane.job-XXXXXX.tempfiles"), so that a start after a crash or a kill
// can end that encoder and remove what the run left behind, and nothing
// else. The record is gone once nothing of the entry is left.
class TemporaryFiles {
public:
    // The record is made with the first name written to it.
    explicit TemporaryFiles(QString recordFolder);
    ~TemporaryFiles();
    TemporaryFiles(const TemporaryFiles&) = delete;
    TemporaryFiles& operator=(const TemporaryFiles&) = delete;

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
    // Ends the encoders and removes the files that the records in the
    // folder name: every entry's, and the one record of earlier versions
    // ("Tolvane.tempfiles").
    static Recovery recoverAll(const QString& recordFolder);

private:
    enum class Kind { File, Folder, Process };
    struct Entry {
        Kind kind = Kind::File;
        QString path;
        QByteArray identity;
    };

    // A record already on disk.
    struct Existing {
        QString path;
    };
    explicit TemporaryFiles(const Existing& record);
    Recovery recover();
    QList<Entry> recorded() const;
    void append(const Entry& entry);
    void rewrite(const QList<Entry>& entries);
    static QByteArray line(const Entry& entry);
    static bool present(const Entry& entry);
    static bool removeIfSame(const Entry& entry);

    QString recordFolder_;
    // Empty until the first name is written.
    QString recordPath_;
};
