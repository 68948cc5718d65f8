#pragma once

#include <QTreeView>

class QueueModel;

// The file list "lvwFiles": report view, several rows selectable, new rows at
// the end, no sorting.
class QueueList : public QTreeView {
    Q_OBJECT
public:
    explicit QueueList(QWidget* parent);

    QueueModel& rows() { return *model_; }
    const QueueModel& rows() const { return *model_; }
    int count() const;
    // Indices of the selected rows, ascending.
    QList<int> selectedPositions() const;
    // The row that has the selection focus, or -1.
    int selectedRow() const;

private:
    QueueModel* model_;
};
