#include "platform/EncoderWindows.h"

#include "platform/ProcessGroup.h"

EncoderWindows::EncoderWindows(bool show) : show_(show), userFocus_(display_.focusedWindow())
{
}

void EncoderWindows::enforce(qint64 processGroup)
{
    if (!display_.usable())
        return;
    const QSet<quint32> owners = ProcessGroup(processGroup).windowOwners();
    for (const XWindowInfo& window : display_.windowsOf(owners)) {
        if (!window.viewable)
            continue;
        ++sightings_[window.window];
        if (!show_)
            display_.iconify(window.window);
    }
    const xcb_window_t focused = display_.focusedWindow();
    if (focused == XCB_WINDOW_NONE)
        return;
    // Read from the window itself: a window manager may be reparenting it
    // just as the search walks the tree.
    if (!owners.contains(display_.processOf(focused)))
        userFocus_ = focused;
    else if (sightings_.value(focused) <= kNewForCalls && userFocus_ != XCB_WINDOW_NONE)
        display_.focus(userFocus_);
}
