#pragma once

#include "platform/BrowserView.h"

#include <QElapsedTimer>
#include <QObject>
#include <QUrl>

#include <functional>

class AppContext;
class FirstRunFlow;
class Opener;

// Turns the navigations of the web panel into the program's commands: a
// "tolvane://" link is never loaded but obeyed, when the frame that asked
// for it comes from the maker's site; new-window links and advert clicks
// open in the user's own browser when the user clicked for them; everything
// else loads in the panel.
class CommandBridge {
public:
    CommandBridge(AppContext& context, FirstRunFlow& firstRun, Opener& opener, std::function<QUrl()> siteBase);

    void setAutoUpdate(std::function<void()> autoUpdate) { autoUpdate_ = std::move(autoUpdate); }

    // True when the navigation may go on in the panel.
    bool decide(const BrowserView::Navigation& navigation);

private:
    void obey(const QString& command);
    // Why the command may not run; empty when it may.
    QString refusal(const BrowserView::Navigation& navigation) const;
    bool fromMakersSite(const QUrl& origin) const;
    void openOutside(const QUrl& url, const BrowserView::Navigation& navigation);
    void logIgnored(const QString& what, const QString& why);
    static QString writtenText(const QUrl& url);
    static bool isAdvertClick(const QString& url, bool userClicked);

    AppContext& context_;
    // Commands wait here for the navigation handler to return; they go
    // with the bridge.
    QObject pending_;
    FirstRunFlow& firstRun_;
    Opener& opener_;
    std::function<QUrl()> siteBase_;
    std::function<void()> autoUpdate_;
    QElapsedTimer ignoredMinute_;
    int ignoredThisMinute_ = 0;
};
