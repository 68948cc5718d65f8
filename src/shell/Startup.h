#pragma once

class AppContext;
class MainWindow;

// The start-up sequence, from the settings checks to the running main
// window.
class Startup {
public:
    explicit Startup(AppContext& context);

    // Runs every step in order and returns the shown main window.
    MainWindow* run();

private:
    void readFirstRunFlag();
    void fixUpOldAccount();
    void offerSoundVq();
    void loadEncoderSettings();
    void greet(MainWindow& window);

    AppContext& context_;
};
