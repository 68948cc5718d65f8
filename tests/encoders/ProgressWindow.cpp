/*
 * Shows an XCB window whose title carries the encoding percentage, tagged with the process id
 * under _NET_WM_PID. The constructor connects only when DISPLAY is set and non-empty, and drops
 * the connection on error. A null m_connection then turns showProgress into a no-op. createWindow
 * picks the screen, creates and maps the window, and interns the atoms setTitle needs. Each title
 * update writes WM_NAME as Latin-1 bytes and _NET_WM_NAME as UTF-8, then is flushed so it reaches
 * the server at once.
 */
#include "ProgressWindow.h"

#include <cstdlib>
#include <memory>
#include <unistd.h>
#include <utility>

namespace {

constexpr std::uint16_t kWidth = 360;
constexpr std::uint16_t kHeight = 80;

// Script text is Windows-1252; Latin-1 is close enough for a window title.
std::string latin1ToUtf8(const std::string& text)
{
    std::string utf8;
    for (const unsigned char c : text) {
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else {
            // Each byte from 0x80 up becomes two UTF-8 bytes; for example, 0xE9 gives 0xC3 0xA9.
            utf8 += static_cast<char>(0xc0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3f));
        }
    }
    return utf8;
}

} // namespace

ProgressWindow::ProgressWindow(std::string fileName)
    : m_fileName(std::move(fileName))
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return;
    int screenNumber = 0;
    m_connection = xcb_connect(nullptr, &screenNumber);
    // xcb_connect hands back a connection object even when it fails, so the error is tested and
    // that object is still disconnected.
    if (xcb_connection_has_error(m_connection)) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
        return;
    }
    createWindow(screenNumber);
}

ProgressWindow::~ProgressWindow()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

void ProgressWindow::showProgress(int percent)
{
    if (!m_connection)
        return;
    setTitle(percent);
    xcb_flush(m_connection);
}

void ProgressWindow::createWindow(int screenNumber)
{
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    // Stops at the last screen instead of stepping past the end when screenNumber exceeds the
    // screens offered.
    for (int i = 0; i < screenNumber && screens.rem > 1; ++i)
        xcb_screen_next(&screens);
    const xcb_screen_t* screen = screens.data;

    m_window = xcb_generate_id(m_connection);
    const std::uint32_t background = screen->white_pixel;
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, kWidth, kHeight, 1,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, &background);

    m_netWmName = internAtom("_NET_WM_NAME");
    m_utf8String = internAtom("UTF8_STRING");
    const std::uint32_t pid = static_cast<std::uint32_t>(getpid());
    // One 32-bit CARDINAL holding this process's id.
    setProperty(internAtom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, &pid, 1);
    setTitle(0);
    xcb_map_window(m_connection, m_window);
    xcb_flush(m_connection);
}

xcb_atom_t ProgressWindow::internAtom(const char* name)
{
    const auto cookie = xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(std::string(name).size()), name);
    // XCB allocates the reply with malloc, so it is released with std::free; a failed request
    // gives a null reply and XCB_ATOM_NONE.
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(m_connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

void ProgressWindow::setProperty(xcb_atom_t property, xcb_atom_t type, std::uint8_t format, const void* data,
                                 std::uint32_t length)
{
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, property, type, format, length, data);
}

void ProgressWindow::setTitle(int percent)
{
    const std::string title = "SoundVQ batch - " + m_fileName + " (" + std::to_string(percent) + "%)";
    const std::string utf8Title = latin1ToUtf8(title);
    // WM_NAME gets the script's bytes unchanged as STRING, while _NET_WM_NAME gets the converted
    // UTF-8 copy.
    setProperty(XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, title.data(), static_cast<std::uint32_t>(title.size()));
    setProperty(m_netWmName, m_utf8String, 8, utf8Title.data(), static_cast<std::uint32_t>(utf8Title.size()));
}
