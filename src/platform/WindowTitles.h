#pragma once

#include <QList>
#include <QString>

// Reads window titles of other programs from the X server.
namespace WindowTitles {

// What the search knows of one window, in the X server's order: top-level
// windows first, then their children (for window managers that reparent).
struct WindowInfo {
    quint32 processId = 0;
    bool viewable = false;
    QString title;
};

// The title of the process's viewable window whose title holds a "%",
// skipping hidden helper windows such as wine's "Default IME" that carry the
// same process; otherwise the title of the process's first window. Empty
// text when the process owns none.
QString chooseTitle(const QList<WindowInfo>& windows, quint32 processId);

// chooseTitle over the windows on the display; empty text without a display.
QString titleOfProcess(qint64 processId);

}
