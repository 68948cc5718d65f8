/*
 * Wraps one xcb connection to find other programs' windows by the process id they advertise, read
 * their titles and map state, and withdraw or focus them. The constructor connects and interns the
 * four atoms the lookups use. Without DISPLAY, or when the connection fails, connection_ stays
 * null, and each public method then returns an empty result or does nothing. Each request waits
 * for its reply before the next is sent. watchRootProperties, fileDescriptor and takeEvents work
 * as a sequence: ask for property events, wait on the descriptor, then drain what has arrived.
 */
#include "platform/XDisplay.h"

#include <QtGlobal>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {
// xcb hands out replies and events as malloc'd memory for the caller to free, which this deleter
// does when a Reply goes out of scope.
struct Free {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T>
using Reply = std::unique_ptr<T, Free>;

constexpr quint32 kIconicState = 3;

Reply<xcb_get_property_reply_t> property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    // Asks for at most 1024 32-bit units from offset 0, so up to 4096 bytes of the value; a failed
    // request gives a null Reply.
    return Reply<xcb_get_property_reply_t>(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, name, type, 0, 1024), nullptr));
}

// The property's first 32-bit value, if it holds one.
bool firstValue(const Reply<xcb_get_property_reply_t>& reply, quint32& value)
{
    // Format 32 and at least 4 bytes guard the read of one quint32; a missing property or one of
    // another width returns false and leaves value untouched.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return false;
    value = *static_cast<const quint32*>(xcb_get_property_value(reply.get()));
    return true;
}
}

XDisplay::XDisplay()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    // xcb_connect returns a connection object even when it fails, so the error state is checked
    // and a failed connection is still disconnected.
    connection_ = xcb_connect(nullptr, nullptr);
    const xcb_screen_t* screen = xcb_connection_has_error(connection_)
        ? nullptr
        : xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    if (!screen) {
        xcb_disconnect(connection_);
        connection_ = nullptr;
        return;
    }
    root_ = screen->root;
    // atom asks for existing atoms only, so an atom the server lacks stays XCB_ATOM_NONE and the
    // lookups that use it find nothing.
    pidAtom_ = atom("_NET_WM_PID");
    nameAtom_ = atom("_NET_WM_NAME");
    utf8Atom_ = atom("UTF8_STRING");
    stateAtom_ = atom("WM_STATE");
}

XDisplay::~XDisplay()
{
    if (connection_)
        xcb_disconnect(connection_);
}

QList<XWindowInfo> XDisplay::windowsOf(const QSet<quint32>& processIds) const
{
    if (!connection_)
        return {};
    // Only two levels are searched: the root's children and their children.
    const QList<xcb_window_t> topLevel = children(root_);
    QList<xcb_window_t> nested;
    for (xcb_window_t window : topLevel)
        nested += children(window);
    QList<XWindowInfo> found;
    for (xcb_window_t window : topLevel + nested) {
        const quint32 processId = processOf(window);
        if (processIds.contains(processId))
            found.append({processId, viewable(window), title(window), iconic(window), window});
    }
    return found;
}

xcb_window_t XDisplay::focusedWindow() const
{
    if (!connection_)
        return XCB_WINDOW_NONE;
    // A focus of none already equals XCB_WINDOW_NONE; pointer-root is turned into it below.
    const Reply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    if (!reply || reply->focus == XCB_INPUT_FOCUS_POINTER_ROOT)
        return XCB_WINDOW_NONE;
    return reply->focus;
}

void XDisplay::withdraw(xcb_window_t window)
{
    if (!connection_)
        return;
    xcb_unmap_window(connection_, window);
    // The synthetic notice to the root is what tells a window manager that
    // the window is withdrawn rather than only unmapped for a moment; an
    // iconified window needs it as much, being unmapped already.
    xcb_unmap_notify_event_t notice{};
    notice.response_type = XCB_UNMAP_NOTIFY;
    notice.event = root_;
    notice.window = window;
    // Sent to the root with propagation off and the substructure masks, so a window manager that
    // selected those events on the root receives it.
    xcb_send_event(connection_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char*>(&notice));
    xcb_flush(connection_);
}

// Directly rather than through the window manager, which would also raise
// the window over the one the user is to see.
void XDisplay::focus(xcb_window_t window)
{
    if (!connection_)
        return;
    xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
    xcb_flush(connection_);
}

void XDisplay::watchRootProperties()
{
    if (!connection_)
        return;
    const quint32 events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &events);
    xcb_flush(connection_);
}

int XDisplay::fileDescriptor() const
{
    return connection_ ? xcb_get_file_descriptor(connection_) : -1;
}

bool XDisplay::takeEvents()
{
    bool changed = false;
    while (connection_) {
        // Keeps draining after a property change has been seen, so no queued event is left for the
        // next call; Reply frees each one.
        const Reply<xcb_generic_event_t> event(xcb_poll_for_event(connection_));
        if (!event)
            break;
        // The mask drops the top bit that marks an event sent by another client, so synthetic
        // notices count too.
        changed = changed || (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
    }
    return changed;
}

xcb_atom_t XDisplay::atom(const char* name) const
{
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection_,
        xcb_intern_atom(connection_, 1, static_cast<uint16_t>(strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

QList<xcb_window_t> XDisplay::children(xcb_window_t parent) const
{
    const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, parent), nullptr));
    if (!tree)
        return {};
    const xcb_window_t* first = xcb_query_tree_children(tree.get());
    return QList<xcb_window_t>(first, first + xcb_query_tree_children_length(tree.get()));
}

quint32 XDisplay::processOf(xcb_window_t window) const
{
    quint32 processId = 0;
    if (!connection_ || !firstValue(property(connection_, window, pidAtom_, XCB_ATOM_CARDINAL), processId))
        return 0;
    return processId;
}

bool XDisplay::viewable(xcb_window_t window) const
{
    const Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

bool XDisplay::iconic(xcb_window_t window) const
{
    quint32 state = 0;
    return firstValue(property(connection_, window, stateAtom_, stateAtom_), state) && state == kIconicState;
}

QString XDisplay::title(xcb_window_t window) const
{
    auto reply = property(connection_, window, nameAtom_, utf8Atom_);
    if (reply && xcb_get_property_value_length(reply.get()) > 0)
        return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply.get())),
            xcb_get_property_value_length(reply.get()));
    // Falls back to WM_NAME, read as Latin-1; a window with neither name gives empty text.
    reply = property(connection_, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
    if (!reply)
        return QString();
    return QString::fromLatin1(static_cast<const char*>(xcb_get_property_value(reply.get())),
        xcb_get_property_value_length(reply.get()));
}
