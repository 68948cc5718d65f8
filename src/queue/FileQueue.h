#pragma once

#include <QString>

#include "platform/EncoderKind.h"
#include "queue/NotAdded.h"
#include "queue/QueueModel.h"

#include <functional>

class AppContext;
class Dialogs;
class QueueList;
struct Mp3Probe;
struct QueueRow;
class QWidget;

// The file list's data operations: admission, removal, the columns for an
// encoder, the status text.
class FileQueue {
public:
    static constexpr int kMaxRows = 10000;

    FileQueue(AppContext& context, QueueList& list, Dialogs& dialogs, QWidget* dialogOwner);

    // Files offered together (a drop, one choice in the file dialog, a
    // folder scan, a command line) are one admission: at the row limit the
    // user is told once, and the message window learns how many files were
    // left out. Admissions nest; the outermost one reports. A file offered
    // on its own is an admission of its own.
    class Admission {
    public:
        explicit Admission(FileQueue& queue);
        ~Admission();
        Admission(const Admission&) = delete;
        Admission& operator=(const Admission&) = delete;

    private:
        FileQueue& queue_;
    };

    // Called after every change that the status line shows.
    void setStatusListener(std::function<void()> listener) { statusListener_ = std::move(listener); }

    // Admits a file or refuses it (also an MP3 without audio) into
    // notAdded; at the row limit it says so, once per admission. A file
    // already listed is passed over without a word.
    void addFileToQueue(const QString& path);
    // What the latest admission passed over, until the next one begins.
    const NotAdded& notAdded() const { return notAdded_; }
    // Removes the rows at the given ascending positions, taking their
    // present sizes off the queued total.
    void removeRows(const QList<int>& ascending);
    // Counts the listed files' present sizes afresh and tells the status
    // line: files change on disk, a run drops rows.
    void recount();
    QString statusText() const;

    // The columns for the encoder chosen at start-up, widths taken from the
    // list's present width.
    void createColumns(EncoderKind encoder);
    // Inserts or removes the "Artist:" and "Copyright:" columns.
    void switchColumns(EncoderKind encoder);
    // Keeps the widths the columns have on screen for the next start; a
    // column kept so gets its width back instead of its share.
    void storeColumnWidths();

private:
    void admit(const QString& path);
    void refuseOverLimit();
    void beginAdmission();
    void endAdmission();
    static QString sizeText(qint64 bytes);
    int storedWidth(const QueueModel::Column& column) const;
    static void fillMp3Values(QueueRow& row, const Mp3Probe& probe);

    AppContext& context_;
    QueueList& list_;
    Dialogs& dialogs_;
    QWidget* dialogOwner_;
    std::function<void()> statusListener_;
    int openAdmissions_ = 0;
    int leftOut_ = 0;
    bool statusChanged_ = false;
    NotAdded notAdded_;
};
