#include "platform/EncoderWindows.h"

#include "platform/ProcessGroup.h"

EncoderWindows::EncoderWindows(bool show) : show_(show), userFocus_(display_.focusedWindow())
{
}

void EncoderWindows::enforce(qint64 processGroup)
{
    if (!display_.usable())
        return;
    const QList<XWindowInfo> windows = display_.windowsOf(ProcessGroup(processGroup).windowOwners());
    const xcb_window_t focused = display_.focusedWindow();
    bool encoderFocused = false;
    bool newWindowFocused = false;
    for (const XWindowInfo& window : windows) {
        encoderFocused = encoderFocused || window.window == focused;
        if (!window.viewable)
            continue;
        const int seen = ++sightings_[window.window];
        newWindowFocused = newWindowFocused || (window.window == focused && seen <= kNewForCalls);
        if (!show_)
            display_.iconify(window.window);
    }
    // Wherever the user has gone since is where the focus is to come back to.
    if (!encoderFocused && focused != XCB_WINDOW_NONE)
        userFocus_ = focused;
    else if (newWindowFocused && userFocus_ != XCB_WINDOW_NONE)
        display_.focus(userFocus_);
}
