#pragma once

#include <QTreeView>

class QueueModel;

// The file list "lvwFiles": report view, several rows selectable, new rows at
// the end, no sorting. Its mouse and keyboard events are reported as
// signals; files and folders dropped on it are offered as paths.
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
    // Column widths as fractions of the list's width, or in pixels where a
    // width is given (the user's, from an earlier start). A hidden list has
    // no real width yet (during a first run), so it takes them when first
    // shown.
    void setColumnWidths(const QList<double>& fractions, const QList<int>& pixels = {});
    // Whether the columns have their widths on screen, so that they are the
    // user's to keep.
    bool columnsLaidOut() const { return laidOut_; }

signals:
    void clickedInList();
    void leftButtonReleased();
    void rightButtonReleased(const QPoint& globalPos);
    void keyReleased();
    void deletePressed();
    void pathsDropped(const QStringList& paths);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void applyColumnWidths();

    QueueModel* model_;
    QList<double> pendingFractions_;
    QList<int> pendingPixels_;
    bool laidOut_ = false;
};
