#pragma once

#include <QGroupBox>
#include <QTimer>
#include <QUrl>

class QLabel;
class QStackedLayout;

// The web frame: the maker's pages and adverts. The program points it at a
// page only through NavigateTo; tmrStartup and tmrAd rotate the adverts.
class WebPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit WebPanel(QWidget* parent);

    void setSiteBase(const QUrl& base) { siteBase_ = base; }
    QUrl siteBase() const { return siteBase_; }
    // The full address of a path on the maker's site.
    QUrl siteUrl(const QString& pathAndQuery) const;

    // Points the panel at a path on the maker's site and restarts the
    // advert count.
    void NavigateTo(const QString& pathAndQuery);
    void ShowAdvert();
    void ResetAdTimer();

    // Timer ticks, public so that tests drive them directly.
    void tmrStartupTick();
    void tmrAdTick();

    QTimer& tmrStartup() { return tmrStartup_; }
    QTimer& tmrAd() { return tmrAd_; }
    QUrl requestedUrl() const { return requestedUrl_; }
    quint8 adMinutes() const { return adMinutes_; }
    QLabel* behindLabel() const { return lblBehindWeb_; }

private:
    void load(const QUrl& url);

    QUrl siteBase_;
    QUrl requestedUrl_;
    QTimer tmrStartup_;
    QTimer tmrAd_;
    quint8 adMinutes_ = 0;
    QStackedLayout* stack_;
    QLabel* lblBehindWeb_;
};
