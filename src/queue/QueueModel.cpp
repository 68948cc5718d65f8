/*
 * Holds the file list as a table: a vector of rows, a vector of column descriptions that callers
 * may replace or edit, and a set of row paths for membership tests. Views read cells through
 * data(), where a column shows one of the row's named values or, when it has no field, the path
 * with any conversion progress. Each setter changes one row and signals only the roles it touched.
 * Column changes and bulk removals go through Qt's begin/end notifications. The three status icons
 * are drawn once at construction and picked by the row's status.
 */
#include "queue/QueueModel.h"

#include <QPainter>
#include <QPixmap>

namespace {
// Draws an 11-pixel filled circle, inset 2.5 pixels on a transparent 16×16 pixmap, with an outline
// one step darker, so the antialiased edge stays inside the icon.
QIcon statusIcon(const QColor& colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(colour.darker(150));
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    return QIcon(pixmap);
}
}

QueueModel::QueueModel(QObject* parent) : QAbstractTableModel(parent)
{
    // The array is indexed by the Status value, so these slots follow the enum's order: Red, Grey,
    // Green.
    icons_[static_cast<int>(QueueRow::Status::Red)] = statusIcon(QColor(200, 40, 40));
    icons_[static_cast<int>(QueueRow::Status::Grey)] = statusIcon(QColor(150, 150, 150));
    icons_[static_cast<int>(QueueRow::Status::Green)] = statusIcon(QColor(40, 170, 60));
}

int QueueModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int QueueModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant QueueModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() >= columnCount())
        return QVariant();
    const QueueRow& queued = row(index.row());
    const Column& column = columns_[static_cast<size_t>(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        if (column.field)
            return queued.value(*column.field);
        // Example: progress 42 on a column without a field shows "path  (42 %)"; a negative
        // progress shows the bare path.
        return queued.progress < 0 ? queued.path : queued.path + QStringLiteral("  (%1 %)").arg(queued.progress);
    case Qt::DecorationRole:
        // The icon and the accessible state sit in the first column only, whatever that column
        // shows.
        return index.column() == 0 ? QVariant(icons_[static_cast<int>(queued.status)]) : QVariant();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(column.alignment | Qt::AlignVCenter);
    case Qt::AccessibleDescriptionRole:
        return index.column() == 0 ? QVariant(queued.state) : QVariant();
    default:
        return QVariant();
    }
}

QVariant QueueModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QVariant();
    const Column& column = columns_[static_cast<size_t>(section)];
    if (role == Qt::DisplayRole)
        return column.header;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(column.alignment | Qt::AlignVCenter);
    return QVariant();
}

void QueueModel::setProgress(int index, int percent)
{
    QueueRow& changed = rows_[static_cast<size_t>(index)];
    // An unchanged percentage returns early, so repeated reports of the same value cause no
    // repaint.
    if (changed.progress == percent)
        return;
    changed.progress = percent;
    emit dataChanged(this->index(index, 0), this->index(index, 0), {Qt::DisplayRole});
}

void QueueModel::setColumns(std::vector<Column> columns)
{
    beginResetModel();
    columns_ = std::move(columns);
    endResetModel();
}

void QueueModel::insertColumnAt(int order, const Column& column)
{
    // order counts from 1: order 1 puts the column first at model position 0.
    const int at = order - 1;
    beginInsertColumns(QModelIndex(), at, at);
    columns_.insert(columns_.begin() + at, column);
    endInsertColumns();
}

void QueueModel::removeColumnAt(int order)
{
    const int at = order - 1;
    beginRemoveColumns(QModelIndex(), at, at);
    columns_.erase(columns_.begin() + at);
    endRemoveColumns();
}

int QueueModel::appendRow(QueueRow row)
{
    const int at = rowCount();
    beginInsertRows(QModelIndex(), at, at);
    keys_.insert(row.path);
    rows_.push_back(std::move(row));
    endInsertRows();
    return at;
}

void QueueModel::setValue(int index, QueueRow::Field field, const QString& text)
{
    rows_[static_cast<size_t>(index)].setValue(field, text);
    // The whole row is signalled, because the field may be shown in any column or in none.
    emit dataChanged(this->index(index, 0), this->index(index, columnCount() - 1), {Qt::DisplayRole});
}

void QueueModel::setStatus(int index, QueueRow::Status status)
{
    rows_[static_cast<size_t>(index)].status = status;
    emit dataChanged(this->index(index, 0), this->index(index, 0), {Qt::DecorationRole});
}

void QueueModel::setState(int index, const QString& state)
{
    rows_[static_cast<size_t>(index)].state = state;
    emit dataChanged(this->index(index, 0), this->index(index, 0), {Qt::AccessibleDescriptionRole});
}

void QueueModel::removeRowsAt(const QList<int>& ascending)
{
    if (ascending.isEmpty())
        return;
    // One reset replaces per-row removal notices, so views rebuild once.
    beginResetModel();
    std::vector<QueueRow> kept;
    kept.reserve(rows_.size() - static_cast<size_t>(ascending.size()));
    // Walks the rows and the ascending list together, and row i is dropped when it equals the next
    // listed index. Example: five rows with [1, 3] keep rows 0, 2 and 4, and the paths of rows 1
    // and 3 leave the key set.
    qsizetype next = 0;
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
        if (next < ascending.size() && ascending[next] == i) {
            keys_.remove(rows_[static_cast<size_t>(i)].path);
            ++next;
            continue;
        }
        kept.push_back(std::move(rows_[static_cast<size_t>(i)]));
    }
    rows_ = std::move(kept);
    endResetModel();
}
