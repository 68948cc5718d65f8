#pragma once

class AppContext;
class MainWindow;

// The start-up sequence, from the settings checks to the running main
// window.
class Startup {
public:
    explicit Startup(AppContext& context);

    // Runs every step in order and returns the shown main window; nullptr
    // when another Tolvane runs over the same log folder, which the user
    // is told, with nothing else touched.
    MainWindow* run();

private:
    void readFirstRunFlag();
    void fixUpOldAccount();
    void offerSoundVq();
    void loadEncoderSettings();
    void greet(MainWindow& window);

    AppContext& context_;
};
