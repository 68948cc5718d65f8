#pragma once

#include <QString>

#include <functional>

class AppContext;
class QFileInfo;
class QueueList;
struct QueueRow;
class QWidget;

// The file list's data operations: admission, removal, the columns for an
// encoder, the status text.
class FileQueue {
public:
    static constexpr int kMaxRows = 10000;

    FileQueue(AppContext& context, QueueList& list, QWidget* dialogOwner);

    // Called after every change that the status line shows.
    void setStatusListener(std::function<void()> listener) { statusListener_ = std::move(listener); }

    // Admits a file or refuses it silently; at the row limit it says so.
    void AddFileToQueue(const QString& path);
    // The same for a file just listed by a folder scan, whose type and size
    // the listing has already read.
    void AddFileToQueue(const QFileInfo& listed);
    // Removes the rows at the given ascending positions, taking their
    // present sizes off the queued total.
    void removeRows(const QList<int>& ascending);
    QString statusText() const;

    // The columns for the encoder chosen at start-up, widths taken from the
    // list's present width.
    void createColumns(quint8 encoder);
    // Inserts or removes the "Artist:" and "Copyright:" columns.
    void switchColumns(quint8 encoder);

private:
    void admit(const QString& path, const QFileInfo& file);
    static QString sizeText(qint64 bytes);
    void fillMp3Values(QueueRow& row);

    AppContext& context_;
    QueueList& list_;
    QWidget* dialogOwner_;
    std::function<void()> statusListener_;
};
