#pragma once

class AppContext;
class FirstRunHost;

// The commands the first-run pages send: terms accepted, locate the
// SoundVQ encoder, first run finished.
class FirstRunFlow {
public:
    FirstRunFlow(AppContext& context, FirstRunHost& host);

    void acceptTerms();
    void locateSvq();
    void finishFirstRun();

private:
    void showSecondPage();

    AppContext& context_;
    FirstRunHost& host_;
};
