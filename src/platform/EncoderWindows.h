#pragma once

#include "platform/XDisplay.h"

#include <QElapsedTimer>
#include <QHash>

#include <memory>

class QSocketNotifier;

// Keeps an encoder's windows as the user asked: hidden (withdrawn, not in
// the task bar either), or shown without
// taking the keyboard focus from the window that had it. A window manager
// focuses a new window as it maps it, and only the owner of a window can ask
// beforehand that it should not: so the focus is handed back as soon as the
// encoder's window is seen with it. Without a display there is nothing to do.
class EncoderWindows {
public:
    // Notes the window that has the focus now, before the encoder starts.
    explicit EncoderWindows(bool show);
    ~EncoderWindows();

    // The encoder is the process group's leader and its group. From now on
    // each change of the window manager's list of windows or of the active
    // window is acted on at once; enforce() covers window managers that
    // announce neither.
    void follow(qint64 processGroup);
    // Withdraws the encoder's windows when they are not to be shown, and
    // takes the focus back from a window of the encoder that has just
    // appeared.
    void enforce();

private:
    // How long a window counts as new: the window manager may focus it just
    // after it became viewable, and a user may later choose to.
    static constexpr qint64 kNewForMs = 1500;

    XDisplay display_;
    const bool show_;
    xcb_window_t userFocus_ = XCB_WINDOW_NONE;
    qint64 processGroup_ = 0;
    QElapsedTimer clock_;
    QHash<xcb_window_t, qint64> firstSeen_;
    std::unique_ptr<QSocketNotifier> changes_;
};
