/*
 * Shrinks only the folder part when the name fits, else elides the whole path.
 */
#include "queue/PathElision.h"

namespace PathElision {

QString elide(const QString& path, const QFontMetrics& metrics, int width)
{
    if (metrics.horizontalAdvance(path) <= width)
        return path;
    // Without a slash this is -1, so name is the whole path and folders is empty; the check below
    // then elides the whole path.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    const int folderRoom = width - metrics.horizontalAdvance(name);
    const QString folders = path.left(slash + 1);
    // Less than the start of a folder and an ellipsis says nothing.
    if (slash < 0 || folderRoom < metrics.horizontalAdvance(QStringLiteral("/v…/")))
        return metrics.elidedText(path, Qt::ElideMiddle, width);
    return metrics.elidedText(folders, Qt::ElideMiddle, folderRoom) + name;
}

}
