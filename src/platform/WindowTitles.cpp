#include "platform/WindowTitles.h"

#include "platform/ProcessGroup.h"

namespace WindowTitles {

QString chooseTitle(const QList<WindowInfo>& windows, quint32 processId)
{
    const WindowInfo* first = nullptr;
    for (const WindowInfo& window : windows) {
        if (window.processId != processId)
            continue;
        if ((window.viewable || window.iconic) && window.title.contains(QLatin1Char('%')))
            return window.title;
        if (!first)
            first = &window;
    }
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
