#pragma once

#include "platform/XDisplay.h"

#include <QList>
#include <QString>

// Reads window titles of other programs from the X server.
namespace WindowTitles {

using WindowInfo = XWindowInfo;

// The title of the process's shown window (viewable, or minimised) whose
// title holds a "%", skipping hidden helper windows such as wine's "Default
// IME" that carry the same process; otherwise the title of the process's
// first window. Empty text when the process owns none.
QString chooseTitle(const QList<WindowInfo>& windows, quint32 processId);

// chooseTitle over the windows on the display of the process and, when it
// leads a process group, of the group's encoder processes (a program started
// through wine's start owns its window in a child); empty text without a
// display.
QString titleOfProcess(qint64 processId);

}
