/*
 * Clears only the minimised flag, keeps other states, then raises and activates.
 */
#include "shell/WindowFront.h"

#include <QWidget>

void WindowFront::bring(QWidget& window)
{
    if (window.isMinimized())
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.raise();
    window.activateWindow();
}
