/*
 * A tree view that acts as a flat list over a QueueModel it creates and owns. It turns mouse, key
 * and drop events into signals for other classes to act on. Column widths are held back until the
 * view is visible and has a real width. Once they are applied, laidOut_ is set, and from then on
 * each resize passes the change in width to the first column.
 */
#include "queue/QueueList.h"

#include "queue/FileNameDelegate.h"

#include "queue/QueueModel.h"

#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QShowEvent>

#include <algorithm>

QueueList::QueueList(QWidget* parent) : QTreeView(parent), model_(new QueueModel(this))
{
    setObjectName(QStringLiteral("lvwFiles"));
    setAccessibleName(QStringLiteral("Files to convert"));
    setModel(model_);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setItemsExpandable(false);
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
    // The ends of a text tell rows apart; a path keeps its file name whole.
    setTextElideMode(Qt::ElideMiddle);
    setItemDelegateForColumn(0, new FileNameDelegate(this));
    // With the last section not stretching, resizeEvent decides where the width goes: to column 0.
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
    // selectedRows is not guaranteed to be in row order; removeRows needs ascending positions.
    std::sort(positions.begin(), positions.end());
    return positions;
}

int QueueList::selectedRow() const
{
    const QModelIndex current = currentIndex();
    // A focused row can be left unselected, for instance by a Ctrl-click; that counts as no
    // selection.
    if (!current.isValid() || !selectionModel()->isRowSelected(current.row(), QModelIndex()))
        return -1;
    return current.row();
}

void QueueList::setColumnWidths(const QList<double>& fractions, const QList<int>& pixels)
{
    pendingFractions_ = fractions;
    pendingPixels_ = pixels;
    // A hidden list keeps the widths pending; showEvent applies them.
    if (isVisible())
        applyColumnWidths();
}

void QueueList::showEvent(QShowEvent* event)
{
    QTreeView::showEvent(event);
    // Only the fractions mark widths as pending; pixels given without fractions are never applied,
    // since applyColumnWidths loops over the fractions.
    if (!pendingFractions_.isEmpty())
        applyColumnWidths();
}

void QueueList::applyColumnWidths()
{
    const int listWidth = width();
    for (int i = 0; i < int(pendingFractions_.size()); ++i) {
        const int pixels = i < pendingPixels_.size() ? pendingPixels_[i] : 0;
        // A stored width above 0 wins: on a 500-pixel list, a fraction of 0.4 gives 200, unless
        // 180 was stored, which then stands.
        header()->resizeSection(i, pixels > 0 ? pixels : qRound(pendingFractions_[i] * listWidth));
    }
    // Cleared so that later show events do not undo widths the user has set since.
    pendingFractions_.clear();
    pendingPixels_.clear();
    laidOut_ = true;
}

// The file name is what the extra width of a wider window is for; a
// narrower one takes from it, down to a header's width.
void QueueList::resizeEvent(QResizeEvent* event)
{
    QTreeView::resizeEvent(event);
    const int change = event->size().width() - event->oldSize().width();
    // Skipped before the first layout and on the first resize, when the old width is not yet
    // valid; the fractions size the columns then.
    if (!laidOut_ || event->oldSize().width() <= 0 || change == 0 || model_->columnCount() == 0)
        return;
    // Column 0 at 300 grows to 340 when the window widens by 40; shrinking by 400 stops at the
    // header's minimum section size.
    header()->resizeSection(0, qMax(header()->minimumSectionSize(), header()->sectionSize(0) + change));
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
        // The base class never sees Delete, so its own key handling cannot act on it as well.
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
    // Only drags that carry URLs are accepted; any other drag cannot be dropped here.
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
    // Accepted even when none of the URLs is a local file; in that case no signal is sent.
    event->acceptProposedAction();
    if (!paths.isEmpty())
        emit pathsDropped(paths);
}
