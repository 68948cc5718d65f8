#pragma once

#include <QStyledItemDelegate>

// Shows the file-name column's paths shortened so that the file name stays
// whole (see PathElision).
class FileNameDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};
