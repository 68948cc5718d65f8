#pragma once

#include "platform/XDisplay.h"

#include <QHash>

// Keeps an encoder's windows as the user asked: minimised, or shown without
// taking the keyboard focus from the window that had it. A window manager
// focuses a new window as it maps it, and only the owner of a window can ask
// beforehand that it should not: so the focus is handed back as soon as the
// encoder's window is seen with it. Without a display there is nothing to do.
class EncoderWindows {
public:
    // Notes the window that has the focus now, before the encoder starts.
    explicit EncoderWindows(bool show);

    // Minimises the encoder's viewable windows when they are not to be
    // shown, and takes the focus back from a window of the encoder that has
    // just appeared. The encoder is the process group's leader and its
    // group.
    void enforce(qint64 processGroup);

private:
    // A window is new until it has been seen on this many calls: the window
    // manager may focus it just after it became viewable.
    static constexpr int kNewForCalls = 2;

    XDisplay display_;
    const bool show_;
    xcb_window_t userFocus_ = XCB_WINDOW_NONE;
    QHash<xcb_window_t, int> sightings_;
};
