#pragma once

class QWidget;

// Brings a top-level window back in front of the user, out of the task bar
// if it was minimised.
class WindowFront {
public:
    static void bring(QWidget& window);
};
