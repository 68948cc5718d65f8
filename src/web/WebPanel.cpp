#include "web/WebPanel.h"

#include "shell/Product.h"

#include <QCoreApplication>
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

void WebPanel::NavigateTo(const QString& pathAndQuery)
{
    ResetAdTimer();
    load(siteUrl(pathAndQuery));
}

void WebPanel::ShowAdvert()
{
    load(siteUrl(QStringLiteral("/tolvane/ad.php3?version=") + Product::kVersion));
    QCoreApplication::processEvents();
}

void WebPanel::ResetAdTimer()
{
    // Setting the interval of a running timer restarts its countdown.
    tmrAd_.setInterval(kAdTickMs);
    adMinutes_ = 0;
}

void WebPanel::tmrStartupTick()
{
    ShowAdvert();
    tmrStartup_.stop();
}

void WebPanel::tmrAdTick()
{
    if (adMinutes_ < kMinutesBetweenAdverts) {
        ++adMinutes_;
    } else {
        ShowAdvert();
        adMinutes_ = 0;
    }
    tmrAd_.setInterval(kAdTickMs);
}

void WebPanel::load(const QUrl& url)
{
    requestedUrl_ = url;
}
