#pragma once

#include <cstdint>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <xcb/xcb.h>
#endif

// The batch encoder's progress window. The application finds it through
// _NET_WM_PID and reads the percentage from its title. Without a reachable X
// server it does nothing, so the encoder also runs headless. The Windows build
// shows a real Win32 window, which wine puts on the X server.
class ProgressWindow {
public:
    explicit ProgressWindow(std::string fileName);
    ~ProgressWindow();
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;

    void showProgress(int percent);

private:
    std::string m_fileName;
#ifdef _WIN32
    void setTitle(int percent);

    HWND m_window = nullptr;
#else
    void createWindow(int screenNumber);
    xcb_atom_t internAtom(const char* name);
    void setProperty(xcb_atom_t property, xcb_atom_t type, std::uint8_t format, const void* data,
                     std::uint32_t length);
    void setTitle(int percent);

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = XCB_NONE;
    xcb_atom_t m_netWmName = XCB_ATOM_NONE;
    xcb_atom_t m_utf8String = XCB_ATOM_NONE;
#endif
};
