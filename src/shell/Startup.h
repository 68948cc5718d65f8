#pragma once

#include "platform/Desktop.h"

#include <QStringList>

class AppContext;
class MainWindow;

// The start-up sequence, from the settings checks to the running main
// window.
class Startup {
public:
    // The paths (absolute, see LaunchArguments) join the list once the
    // window stands.
    Startup(AppContext& context, const Desktop& desktop, QStringList paths = {});

    // Runs every step in order and returns the shown main window; nullptr
    // when another Tolvane runs over the same log folder. That one gets the
    // paths and comes to the front; when it cannot be reached, the user is
    // told it runs. Either way nothing else is touched.
    MainWindow* run();
    // Whether run() handed the paths to the running Tolvane.
    bool handedOver() const { return handedOver_; }

private:
    void readFirstRunFlag();
    void fixUpOldAccount();
    void offerSoundVq();
    void greet(MainWindow& window);

    AppContext& context_;
    Desktop desktop_;
    QStringList paths_;
    bool handedOver_ = false;
};
