#include "queue/FileNameDelegate.h"

#include "queue/PathElision.h"

#include <QApplication>
#include <QStyle>

void FileNameDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const QWidget* widget = option->widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    // The style pads the text by a frame margin and one pixel at each side.
    const int padding = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1);
    const int width = style->subElementRect(QStyle::SE_ItemViewItemText, option, widget).width() - padding;
    option->text = PathElision::elide(option->text, option->fontMetrics, width);
}
