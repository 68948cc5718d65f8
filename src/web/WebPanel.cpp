#include "web/WebPanel.h"

#include "core/Product.h"
#include "platform/BrowserView.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QStackedLayout>

namespace {
constexpr int kStartupAdvertMs = 60000;
constexpr int kFirstAdTickMs = 10000;
constexpr int kAdTickMs = 60000;
constexpr quint8 kMinutesBetweenAdverts = 5;
}

WebPanel::WebPanel(QWidget* parent)
    : QGroupBox(QStringLiteral("&Info, sponsors, and other fun and zany stuff:"), parent),
      stack_(new QStackedLayout(this)), lblBehindWeb_(new QLabel(QStringLiteral("Trying to find an internet connection.."), this))
{
    setObjectName(QStringLiteral("fraWeb"));
    lblBehindWeb_->setObjectName(QStringLiteral("lblBehindWeb"));
    lblBehindWeb_->setAlignment(Qt::AlignCenter);
    stack_->addWidget(lblBehindWeb_);

    tmrStartup_.setInterval(kStartupAdvertMs);
    tmrAd_.setInterval(kFirstAdTickMs);
    connect(&tmrStartup_, &QTimer::timeout, this, &WebPanel::tmrStartupTick);
    connect(&tmrAd_, &QTimer::timeout, this, &WebPanel::tmrAdTick);
    tmrStartup_.start();
    tmrAd_.start();
}

QUrl WebPanel::siteUrl(const QString& pathAndQuery) const
{
    return QUrl(siteBase_.toString(QUrl::StripTrailingSlash) + pathAndQuery);
}

void WebPanel::navigateTo(const QString& pathAndQuery)
{
    resetAdTimer();
    load(siteUrl(pathAndQuery));
}

void WebPanel::showAdvert()
{
    load(siteUrl(QStringLiteral("/tolvane/ad.php3?version=") + Product::kVersion));
}

void WebPanel::resetAdTimer()
{
    // Setting the interval of a running timer restarts its countdown.
    tmrAd_.setInterval(kAdTickMs);
    adMinutes_ = 0;
}

void WebPanel::tmrStartupTick()
{
    showAdvert();
    tmrStartup_.stop();
}

void WebPanel::tmrAdTick()
{
    if (adMinutes_ < kMinutesBetweenAdverts) {
        ++adMinutes_;
    } else {
        showAdvert();
        adMinutes_ = 0;
    }
    tmrAd_.setInterval(kAdTickMs);
}

// Without a site there is nothing to show, and the browser engine is not
// started at all. The engine loads on its own; the page's arrival comes
// back through loadFinished, so nobody waits here.
void WebPanel::load(const QUrl& url)
{
    requestedUrl_ = url;
    if (siteBase_.isEmpty())
        return;
    BrowserView& browser = ensureBrowser();
    if (facts_)
        browser.setStartScript(factsScript());
    browser.navigate(url);
}

// Only the maker's own pages get the facts: an advert's frame or a page
// elsewhere sees no window.tolvane.
QString WebPanel::factsScript() const
{
    const QString origin = siteBase_.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
                               .toString(QUrl::StripTrailingSlash);
    const QByteArray facts = QJsonDocument(facts_()).toJson(QJsonDocument::Compact);
    const QByteArray originText = QJsonDocument(QJsonArray{origin}).toJson(QJsonDocument::Compact);
    return QStringLiteral("if (location.origin === %1[0]) Object.defineProperty(window, 'tolvane', "
                          "{value: Object.freeze(%2)});")
        .arg(QString::fromUtf8(originText), QString::fromUtf8(facts));
}

BrowserView& WebPanel::ensureBrowser()
{
    if (browser_)
        return *browser_;
    browser_ = new BrowserView(this);
    browser_->setObjectName(QStringLiteral("WebBrowser1"));
    browser_->setDecider([this](const BrowserView::Navigation& navigation) {
        return !decider_ || decider_(navigation);
    });
    connect(browser_, &BrowserView::loadFinished, this, &WebPanel::onLoadFinished);
    stack_->addWidget(browser_);
    return *browser_;
}

// A page that failed to load is the browser's own error page; the label
// stays in front until a real page has arrived.
void WebPanel::onLoadFinished(const QUrl& url, bool ok)
{
    if (ok && !panelShown_) {
        panelShown_ = true;
        stack_->setCurrentWidget(browser_);
    }
    emit pageLoaded(url, ok);
}

void WebPanel::showBehindText(const QString& text)
{
    lblBehindWeb_->setText(text);
    stack_->setCurrentWidget(lblBehindWeb_);
}

void WebPanel::showBrowserAgain()
{
    if (browser_ && panelShown_)
        stack_->setCurrentWidget(browser_);
}
