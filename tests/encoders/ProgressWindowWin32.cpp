/*
 * Runs the Win32 side of ProgressWindow: a plain window of a class whose procedure is
 * DefWindowProcA, with the percentage in its title. The constructor creates, titles and shows the
 * window, and showProgress retitles it. Both then drain the thread's pending messages with
 * pumpMessages, so the window is painted and updated although the encoder runs no message loop. A
 * failed CreateWindowExA leaves m_window null, and every later call does nothing.
 */
#include "ProgressWindow.h"

#include <utility>

namespace {

constexpr int kWidth = 360;
constexpr int kHeight = 80;
constexpr const char* kClassName = "TestSvqProgress";

// The window is drawn by the default procedure; the encoder only changes its title.
void registerWindowClass()
{
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kClassName;
    RegisterClassA(&windowClass);
}

// Shown as the starting program asks, like any Windows program's main window.
int showCommand()
{
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    GetStartupInfoA(&startup);
    // wShowWindow is only meaningful when the starting process set STARTF_USESHOWWINDOW.
    return (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWNORMAL;
}

void pumpMessages()
{
    MSG message;
    // PeekMessageA does not block, so this returns as soon as the queue is empty.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

} // namespace

ProgressWindow::ProgressWindow(std::string fileName)
    : m_fileName(std::move(fileName))
{
    registerWindowClass();
    m_window = CreateWindowExA(0, kClassName, "", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, kWidth, kHeight,
                               nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!m_window)
        return;
    setTitle(0);
    ShowWindow(m_window, showCommand());
    pumpMessages();
}

ProgressWindow::~ProgressWindow()
{
    if (m_window)
        DestroyWindow(m_window);
}

void ProgressWindow::showProgress(int percent)
{
    if (!m_window)
        return;
    setTitle(percent);
    pumpMessages();
}

void ProgressWindow::setTitle(int percent)
{
    const std::string title = "SoundVQ batch - " + m_fileName + " (" + std::to_string(percent) + "%)";
    SetWindowTextA(m_window, title.c_str());
}
