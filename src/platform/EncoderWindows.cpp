/*
 * Keeps the encoder's windows hidden or unfocused. follow() stores the process group and, when the
 * display is usable, watches the display connection so that each batch of events runs enforce().
 * enforce() then finds the windows owned by the group's processes and withdraws them when they are
 * not to be shown.
 */
#include "platform/EncoderWindows.h"

#include "platform/ProcessGroup.h"

#include <QSocketNotifier>

// The focus is read here, before the encoder exists, so that the first window it maps already has
// a window to hand the focus back to.
EncoderWindows::EncoderWindows(bool show) : show_(show), userFocus_(display_.focusedWindow())
{
    clock_.start();
}

EncoderWindows::~EncoderWindows() = default;

void EncoderWindows::follow(qint64 processGroup)
{
    processGroup_ = processGroup;
    if (!display_.usable())
        return;
    display_.watchRootProperties();
    changes_ = std::make_unique<QSocketNotifier>(display_.fileDescriptor(), QSocketNotifier::Read);
    QObject::connect(changes_.get(), &QSocketNotifier::activated, changes_.get(), [this] {
        if (display_.takeEvents())
            enforce();
    });
}

void EncoderWindows::enforce()
{
    if (!display_.usable() || processGroup_ <= 0)
        return;
    const QSet<quint32> owners = ProcessGroup(processGroup_).windowOwners();
    for (const XWindowInfo& window : display_.windowsOf(owners)) {
        // Wine maps a program started minimised as an icon straight away.
        if (!show_ && (window.viewable || window.iconic))
            display_.withdraw(window.window);
        if (window.viewable && !firstSeen_.contains(window.window))
            firstSeen_.insert(window.window, clock_.elapsed());
    }
    // A focused window outside the group becomes the user's choice, to restore later. An encoder
    // window first seen viewable at most kNewForMs ago gives the focus back: seen at 1200 ms and
    // focused at 2000 ms, it is 800 ms old. A window never recorded counts as seen now, age 0.
    const xcb_window_t focused = display_.focusedWindow();
    if (focused == XCB_WINDOW_NONE)
        return;
    // Read from the window itself: a window manager may be reparenting it
    // just as the search walks the tree.
    if (!owners.contains(display_.processOf(focused)))
        userFocus_ = focused;
    else if (clock_.elapsed() - firstSeen_.value(focused, clock_.elapsed()) <= kNewForMs
        && userFocus_ != XCB_WINDOW_NONE)
        display_.focus(userFocus_);
}
