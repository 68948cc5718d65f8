#pragma once

#include <QGroupBox>
#include <QJsonObject>
#include <QTimer>
#include <QUrl>

#include "platform/BrowserView.h"

#include <functional>

class QLabel;
class QStackedLayout;

// The web frame: the maker's pages and adverts. The program points it at a
// page only through navigateTo; tmrStartup and tmrAd rotate the adverts.
// The browser stays hidden behind its label until a page has loaded.
class WebPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit WebPanel(QWidget* parent);

    void setSiteBase(const QUrl& base) { siteBase_ = base; }
    QUrl siteBase() const { return siteBase_; }
    // The full address of a path on the maker's site.
    QUrl siteUrl(const QString& pathAndQuery) const;
    // Facts handed to the maker's pages as window.tolvane, asked afresh for
    // every page the program opens.
    void setPageFacts(std::function<QJsonObject()> facts) { facts_ = std::move(facts); }
    // Decides on every navigation the browser is about to make.
    void setNavigationDecider(BrowserView::Decider decider) { decider_ = std::move(decider); }

    // Points the panel at a path on the maker's site and restarts the
    // advert count.
    void navigateTo(const QString& pathAndQuery);
    void showAdvert();
    void resetAdTimer();
    // Hides the browser and shows the label with this text instead.
    void showBehindText(const QString& text);
    void showBrowserAgain();

    // Timer ticks, public so that tests drive them directly.
    void tmrStartupTick();
    void tmrAdTick();

    QTimer& tmrStartup() { return tmrStartup_; }
    QTimer& tmrAd() { return tmrAd_; }
    QUrl requestedUrl() const { return requestedUrl_; }
    quint8 adMinutes() const { return adMinutes_; }
    QLabel* behindLabel() const { return lblBehindWeb_; }
    // Null until the first page is requested.
    BrowserView* browser() const { return browser_; }
    bool browserShown() const { return panelShown_; }

signals:
    void pageLoaded(const QUrl& url, bool ok);

private:
    void load(const QUrl& url);
    BrowserView& ensureBrowser();
    void onLoadFinished(const QUrl& url, bool ok);
    QString factsScript() const;

    QUrl siteBase_;
    QUrl requestedUrl_;
    QTimer tmrStartup_;
    QTimer tmrAd_;
    quint8 adMinutes_ = 0;
    QStackedLayout* stack_;
    QLabel* lblBehindWeb_;
    BrowserView* browser_ = nullptr;
    bool panelShown_ = false;
    BrowserView::Decider decider_;
    std::function<QJsonObject()> facts_;
};
