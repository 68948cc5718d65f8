#include "platform/WindowTitles.h"

#include "platform/ProcessGroup.h"

namespace WindowTitles {

QString chooseTitle(const QList<WindowInfo>& windows, quint32 processId)
{
    // A shown or minimised window with progress first; then a hidden one,
    // which is where a withdrawn encoder window keeps it.
    const WindowInfo* first = nullptr;
    const WindowInfo* hidden = nullptr;
    for (const WindowInfo& window : windows) {
        if (window.processId != processId)
            continue;
        const bool progress = window.title.contains(QLatin1Char('%'));
        if ((window.viewable || window.iconic) && progress)
            return window.title;
        if (progress && !hidden)
            hidden = &window;
        if (!first)
            first = &window;
    }
    if (hidden)
        return hidden->title;
    return first ? first->title : QString();
}

QString titleOfProcess(qint64 processId)
{
    if (processId <= 0)
        return QString();
    const XDisplay display;
    if (!display.usable())
        return QString();
    QList<WindowInfo> windows = display.windowsOf(ProcessGroup(processId).windowOwners());
    // One owner for the choice: the group's windows stand for the encoder's.
    for (WindowInfo& window : windows)
        window.processId = quint32(processId);
    return chooseTitle(windows, quint32(processId));
}

}
