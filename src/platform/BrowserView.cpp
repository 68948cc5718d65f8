#include "platform/BrowserView.h"

#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

// Hands every navigation to the view's decider; windows the pages try to
// open are refused the same way, as navigations of their own.
class GuardedPage : public QWebEnginePage {
public:
    GuardedPage(QWebEngineProfile* profile, BrowserView& view) : QWebEnginePage(profile, &view), view_(view) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        if (!isMainFrame)
            return true;
        return view_.decide({url, this->url(), type == NavigationTypeLinkClicked});
    }

    QWebEnginePage* createWindow(WebWindowType) override
    {
        auto* opener = new PopupCatcher(profile(), view_, url());
        return opener;
    }

private:
    // Receives the first navigation of a window a page opens, decides on it
    // as a link, and goes away without ever showing.
    class PopupCatcher : public QWebEnginePage {
    public:
        PopupCatcher(QWebEngineProfile* profile, BrowserView& view, QUrl fromPage)
            : QWebEnginePage(profile, &view), view_(view), fromPage_(std::move(fromPage))
        {
        }

    protected:
        bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override
        {
            view_.decide({url, fromPage_, true});
            deleteLater();
            return false;
        }

    private:
        BrowserView& view_;
        QUrl fromPage_;
    };

    BrowserView& view_;
};

// Navigations to the program's own schemes reach the engine's loader, not
// the page: they are decided here as links from the page that started
// them, and never load anything.
class SchemeCatcher : public QWebEngineUrlSchemeHandler {
public:
    explicit SchemeCatcher(BrowserView& view) : QWebEngineUrlSchemeHandler(&view), view_(view) {}

    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        job->fail(QWebEngineUrlRequestJob::RequestAborted);
        view_.decide({job->requestUrl(), job->initiator(), true});
    }

private:
    BrowserView& view_;
};

QStringList BrowserView::registeredSchemes_;

BrowserView::BrowserView(QWidget* parent) : QWidget(parent), view_(new QWebEngineView(this))
{
    // A private profile keeps no cache and no history on disk.
    auto* profile = new QWebEngineProfile(this);
    profile->setHttpCacheType(QWebEngineProfile::NoCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    auto* catcher = new SchemeCatcher(*this);
    for (const QString& scheme : registeredSchemes_)
        profile->installUrlSchemeHandler(scheme.toLatin1(), catcher);
    page_ = new GuardedPage(profile, *this);
    view_->setPage(page_);
    connect(view_, &QWebEngineView::loadFinished, this, [this](bool ok) { emit loadFinished(view_->url(), ok); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
}

// The page must go before the profile it was made with.
BrowserView::~BrowserView()
{
    delete page_;
}

void BrowserView::registerSchemes(const QStringList& schemes)
{
    registeredSchemes_ = schemes;
    for (const QString& name : schemes) {
        QWebEngineUrlScheme scheme(name.toLatin1());
        scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
        QWebEngineUrlScheme::registerScheme(scheme);
    }
}

void BrowserView::navigate(const QUrl& url)
{
    view_->load(url);
}

QUrl BrowserView::url() const
{
    return view_->url();
}

void BrowserView::runJavaScript(const QString& script, const std::function<void(const QVariant&)>& done)
{
    if (done)
        view_->page()->runJavaScript(script, done);
    else
        view_->page()->runJavaScript(script);
}

bool BrowserView::decide(const Navigation& navigation) const
{
    return !decider_ || decider_(navigation);
}
