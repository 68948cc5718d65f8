#include "queue/QueueList.h"

#include "queue/QueueModel.h"

#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QShowEvent>

#include <algorithm>

QueueList::QueueList(QWidget* parent) : QTreeView(parent), model_(new QueueModel(this))
{
    setObjectName(QStringLiteral("lvwFiles"));
    setModel(model_);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setItemsExpandable(false);
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
}

int QueueList::count() const
{
    return model_->rowCount();
}

QList<int> QueueList::selectedPositions() const
{
    QList<int> positions;
    const QModelIndexList selected = selectionModel()->selectedRows();
    positions.reserve(selected.size());
    for (const QModelIndex& index : selected)
        positions.append(index.row());
    std::sort(positions.begin(), positions.end());
    return positions;
}

int QueueList::selectedRow() const
{
    const QModelIndex current = currentIndex();
    if (!current.isValid() || !selectionModel()->isRowSelected(current.row(), QModelIndex()))
        return -1;
    return current.row();
}

void QueueList::setColumnFractions(const QList<double>& fractions)
{
    if (isVisible()) {
        applyColumnFractions(fractions);
        pendingFractions_.clear();
    } else {
        pendingFractions_ = fractions;
    }
}

void QueueList::showEvent(QShowEvent* event)
{
    QTreeView::showEvent(event);
    if (pendingFractions_.isEmpty())
        return;
    applyColumnFractions(pendingFractions_);
    pendingFractions_.clear();
}

void QueueList::applyColumnFractions(const QList<double>& fractions)
{
    const int listWidth = width();
    for (int i = 0; i < int(fractions.size()); ++i)
        header()->resizeSection(i, qRound(fractions[i] * listWidth));
}

// A click is reported once the button is up: a click on the empty part of
// the list clears the selection only then.
void QueueList::mouseReleaseEvent(QMouseEvent* event)
{
    QTreeView::mouseReleaseEvent(event);
    emit clickedInList();
    if (event->button() == Qt::LeftButton)
        emit leftButtonReleased();
    else if (event->button() == Qt::RightButton)
        emit rightButtonReleased(event->globalPosition().toPoint());
}

void QueueList::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete) {
        emit deletePressed();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void QueueList::keyReleaseEvent(QKeyEvent* event)
{
    QTreeView::keyReleaseEvent(event);
    emit keyReleased();
}

void QueueList::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void QueueList::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void QueueList::dropEvent(QDropEvent* event)
{
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    event->acceptProposedAction();
    if (!paths.isEmpty())
        emit pathsDropped(paths);
}
