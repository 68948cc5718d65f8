#include "queue/QueueList.h"

#include "queue/QueueModel.h"

#include <QHeaderView>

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
