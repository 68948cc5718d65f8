#pragma once

#include "queue/QueueRow.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QSet>

#include <optional>
#include <vector>

// The rows of the file list and its columns. A column shows the row text
// or one of the row's named values.
class QueueModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString header;
        QString key;
        // Nothing: the row text.
        std::optional<QueueRow::Field> field;
        double widthFraction = 0.0;
        Qt::Alignment alignment = Qt::AlignLeft;
    };

    explicit QueueModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const std::vector<Column>& columns() const { return columns_; }
    void setColumns(std::vector<Column> columns);
    void insertColumnAt(int order, const Column& column);
    void removeColumnAt(int order);

    bool contains(const QString& key) const { return keys_.contains(key); }
    // Appends a complete row in one step; returns its index.
    int appendRow(QueueRow row);
    const QueueRow& row(int index) const { return rows_[static_cast<size_t>(index)]; }
    void setValue(int index, QueueRow::Field field, const QString& text);
    void setStatus(int index, QueueRow::Status status);
    void setState(int index, const QString& state);
    // Shown after the name while the row converts; negative hides it.
    void setProgress(int index, int percent);
    // Removes the rows at the given ascending indices in one pass.
    void removeRowsAt(const QList<int>& ascending);

private:
    std::vector<QueueRow> rows_;
    QSet<QString> keys_;
    std::vector<Column> columns_;
    QIcon icons_[3];
};
