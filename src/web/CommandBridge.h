#pragma once

#include <QUrl>

#include <functional>

class AppContext;
class FirstRunFlow;

// Turns the navigations of the web panel into the program's commands: a
// "tolvane://" link is never loaded but obeyed, when the page that follows
// it comes from the maker's site; new-window links and advert clicks open
// in the user's own browser; everything else loads in the panel.
class CommandBridge {
public:
    CommandBridge(AppContext& context, FirstRunFlow& firstRun, std::function<QUrl()> siteBase);

    void setAutoUpdate(std::function<void()> autoUpdate) { autoUpdate_ = std::move(autoUpdate); }

    // True when the navigation may go on in the panel.
    bool decide(const QUrl& url, const QUrl& fromPage, bool linkClicked);

private:
    void obey(const QString& command, const QUrl& fromPage);
    bool fromMakersSite(const QUrl& page) const;
    static QString writtenText(const QUrl& url);
    static bool isAdvertClick(const QString& url, bool linkClicked);
    static void openOutside(const QUrl& url);

    AppContext& context_;
    FirstRunFlow& firstRun_;
    std::function<QUrl()> siteBase_;
    std::function<void()> autoUpdate_;
};
