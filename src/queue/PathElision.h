#pragma once

#include <QFontMetrics>
#include <QString>

// A path shortened to a width so that its file name stays whole: the
// folders give way first, cut in the middle; only a name too long by
// itself loses its own middle.
namespace PathElision {

QString elide(const QString& path, const QFontMetrics& metrics, int width);

}
