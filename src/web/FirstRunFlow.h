#pragma once

class AppContext;
class MainWindow;

// The commands the first-run pages send: terms accepted, locate the
// SoundVQ encoder, first run finished.
class FirstRunFlow {
public:
    FirstRunFlow(AppContext& context, MainWindow& window);

    void acceptTerms();
    void locateSvq();
    void finishFirstRun();

private:
    void showSecondPage();

    AppContext& context_;
    MainWindow& window_;
};
