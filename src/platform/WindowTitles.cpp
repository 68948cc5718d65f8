#include "platform/WindowTitles.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace WindowTitles {

namespace {
struct Free {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T>
using Reply = std::unique_ptr<T, Free>;

struct Connection {
    xcb_connection_t* handle = xcb_connect(nullptr, nullptr);
    ~Connection() { xcb_disconnect(handle); }
    bool usable() const { return handle && !xcb_connection_has_error(handle); }
};

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection,
        xcb_intern_atom(connection, 1, static_cast<uint16_t>(strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

Reply<xcb_get_property_reply_t> property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    return Reply<xcb_get_property_reply_t>(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, name, type, 0, 1024), nullptr));
}

// Collects the windows of one process, top-level windows first, then their
// children; other processes' windows are left out unread.
class WindowWalk {
public:
    WindowWalk(xcb_connection_t* connection, quint32 processId)
        : connection_(connection), processId_(processId), pidAtom_(atom(connection, "_NET_WM_PID")),
          nameAtom_(atom(connection, "_NET_WM_NAME")), utf8Atom_(atom(connection, "UTF8_STRING"))
    {
    }

    QList<WindowInfo> windowsBelow(xcb_window_t root)
    {
        const QList<xcb_window_t> topLevel = children(root);
        QList<xcb_window_t> nested;
        for (xcb_window_t window : topLevel)
            nested += children(window);
        QList<WindowInfo> found;
        for (xcb_window_t window : topLevel + nested) {
            if (ownedByProcess(window))
                found.append({processId_, viewable(window), title(window)});
        }
        return found;
    }

private:
    QList<xcb_window_t> children(xcb_window_t parent) const
    {
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, parent), nullptr));
        if (!tree)
            return {};
        const xcb_window_t* first = xcb_query_tree_children(tree.get());
        return QList<xcb_window_t>(first, first + xcb_query_tree_children_length(tree.get()));
    }

    bool ownedByProcess(xcb_window_t window) const
    {
        const auto reply = property(connection_, window, pidAtom_, XCB_ATOM_CARDINAL);
        return reply && xcb_get_property_value_length(reply.get()) == 4
            && *static_cast<const quint32*>(xcb_get_property_value(reply.get())) == processId_;
    }

    bool viewable(xcb_window_t window) const
    {
        const Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(connection_,
            xcb_get_window_attributes(connection_, window), nullptr));
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    QString title(xcb_window_t window) const
    {
        auto reply = property(connection_, window, nameAtom_, utf8Atom_);
        if (reply && xcb_get_property_value_length(reply.get()) > 0)
            return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply.get())),
                xcb_get_property_value_length(reply.get()));
        reply = property(connection_, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
        if (!reply)
            return QString();
        return QString::fromLatin1(static_cast<const char*>(xcb_get_property_value(reply.get())),
            xcb_get_property_value_length(reply.get()));
    }

    xcb_connection_t* connection_;
    quint32 processId_;
    xcb_atom_t pidAtom_;
    xcb_atom_t nameAtom_;
    xcb_atom_t utf8Atom_;
};
}

QString chooseTitle(const QList<WindowInfo>& windows, quint32 processId)
{
    const WindowInfo* first = nullptr;
    for (const WindowInfo& window : windows) {
        if (window.processId != processId)
            continue;
        if (window.viewable && window.title.contains(QLatin1Char('%')))
            return window.title;
        if (!first)
            first = &window;
    }
    return first ? first->title : QString();
}

QString titleOfProcess(qint64 processId)
{
    if (processId <= 0 || qEnvironmentVariableIsEmpty("DISPLAY"))
        return QString();
    Connection connection;
    if (!connection.usable())
        return QString();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection.handle)).data;
    if (!screen)
        return QString();
    return chooseTitle(WindowWalk(connection.handle, quint32(processId)).windowsBelow(screen->root), quint32(processId));
}

}
