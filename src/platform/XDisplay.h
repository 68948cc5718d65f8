#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <xcb/xcb.h>

// What a window search knows of one window of another program.
struct XWindowInfo {
    quint32 processId = 0;
    bool viewable = false;
    QString title;
    // Minimised by the window manager: unmapped, yet still one of the
    // program's windows as the user sees them.
    bool iconic = false;
    xcb_window_t window = XCB_WINDOW_NONE;
};

// A connection to the X server that DISPLAY names, for finding and handling
// other programs' windows. Without a display it is unusable and does nothing.
class XDisplay {
public:
    XDisplay();
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    bool usable() const { return connection_ != nullptr; }
    // The windows whose _NET_WM_PID is one of the processes, in the server's
    // order: top-level windows first, then their children (for window
    // managers that reparent).
    QList<XWindowInfo> windowsOf(const QSet<quint32>& processIds) const;
    // The process named by the window's _NET_WM_PID; 0 when it names none.
    quint32 processOf(xcb_window_t window) const;
    // The window holding the keyboard focus; none when the focus is on no
    // particular window.
    xcb_window_t focusedWindow() const;
    // Takes the window off the screen and out of the task bar: unmapped,
    // with the word its owner would send so the window manager lets go of it.
    void withdraw(xcb_window_t window);
    // Hands the keyboard focus to the window without raising it.
    void focus(xcb_window_t window);

    // Asks for word of changes to the root window's properties, where a
    // window manager keeps its list of windows and the active one.
    void watchRootProperties();
    // To wait on for that word.
    int fileDescriptor() const;
    // Reads what has arrived; true when a root property changed.
    bool takeEvents();

private:
    xcb_atom_t atom(const char* name) const;
    QList<xcb_window_t> children(xcb_window_t parent) const;
    bool viewable(xcb_window_t window) const;
    bool iconic(xcb_window_t window) const;
    QString title(xcb_window_t window) const;

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_atom_t pidAtom_ = XCB_ATOM_NONE;
    xcb_atom_t nameAtom_ = XCB_ATOM_NONE;
    xcb_atom_t utf8Atom_ = XCB_ATOM_NONE;
    xcb_atom_t stateAtom_ = XCB_ATOM_NONE;
};
