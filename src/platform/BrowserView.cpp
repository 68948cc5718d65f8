#include "platform/BrowserView.h"

#include <QKeyEvent>
#include <QVBoxLayout>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

namespace {
// How long after a click or key a navigation still counts as its result.
constexpr qint64 kClickWindowMs = 2000;
// Set on a window's page once its address has gone to the scheme handler.
constexpr char kHandedOver[] = "handedOver";
using Kind = BrowserView::Navigation::Kind;
}

// Hands every navigation to the view's decider. Addresses of the program's
// own schemes go on to the scheme handler, which alone knows the frame that
// asked; a redirect to one of them is refused here, since the frame that
// asked never chose that address.
class GuardedPage : public QWebEnginePage {
public:
    GuardedPage(QWebEngineProfile* profile, BrowserView& view) : QWebEnginePage(profile, &view), view_(view)
    {
        connect(this, &QWebEnginePage::newWindowRequested, this, &GuardedPage::onNewWindow);
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        const bool clicked = isMainFrame && type == NavigationTypeLinkClicked && view_.takeUserClick();
        const Kind kind = type == NavigationTypeRedirect ? Kind::Redirect : Kind::Request;
        if (BrowserView::isOwnScheme(url)) {
            if (kind == Kind::Redirect)
                return view_.decide({url, kind, {}, false});
            if (clicked)
                view_.rememberClicked(url);
            return true;
        }
        if (!isMainFrame)
            return true;
        return view_.decide({url, kind, {}, clicked});
    }

private:
    // Receives the first navigation of a window a page opens, never shows,
    // and goes once the scheme handler has had that navigation; only the
    // program's own schemes get that far.
    class PopupCatcher : public QWebEnginePage {
    public:
        PopupCatcher(QWebEngineProfile* profile, BrowserView& view) : QWebEnginePage(profile, &view) {}

    protected:
        bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override
        {
            if (!BrowserView::isOwnScheme(url)) {
                deleteLater();
                return false;
            }
            setProperty(kHandedOver, url);
            return true;
        }
    };

    // Windows never open in the program: their address is decided on as
    // a navigation of its own.
    void onNewWindow(QWebEngineNewWindowRequest& request)
    {
        const QUrl url = request.requestedUrl();
        if (!BrowserView::isOwnScheme(url)) {
            view_.decide({url, Kind::Request, {}, request.isUserInitiated()});
            return;
        }
        if (request.isUserInitiated())
            view_.rememberClicked(url);
        request.openIn(new PopupCatcher(profile(), view_));
    }

    BrowserView& view_;
};

// Navigations to the program's own schemes end here: they never load
// anything and are decided with the origin of the frame that started them.
class SchemeCatcher : public QWebEngineUrlSchemeHandler {
public:
    explicit SchemeCatcher(BrowserView& view) : QWebEngineUrlSchemeHandler(&view), view_(view) {}

    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        job->fail(QWebEngineUrlRequestJob::RequestAborted);
        const QUrl url = job->requestUrl();
        view_.decide({url, Kind::Request, job->initiator(), view_.takeClicked(url)});
        view_.releaseWindowFor(url);
    }

private:
    BrowserView& view_;
};

// Only frames navigate to the program's own schemes; an image or script
// asking for one, also through a redirect, is stopped before it starts.
class ResourceGuard : public QWebEngineUrlRequestInterceptor {
public:
    explicit ResourceGuard(BrowserView& view) : QWebEngineUrlRequestInterceptor(&view), view_(view) {}

    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const auto type = info.resourceType();
        if (!BrowserView::isOwnScheme(info.requestUrl()) || type == QWebEngineUrlRequestInfo::ResourceTypeMainFrame
            || type == QWebEngineUrlRequestInfo::ResourceTypeSubFrame)
            return;
        info.block(true);
        view_.decide({info.requestUrl(), Kind::Resource, info.initiator(), false});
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
    profile->setUrlRequestInterceptor(new ResourceGuard(*this));
    auto* catcher = new SchemeCatcher(*this);
    for (const QString& scheme : registeredSchemes_)
        profile->installUrlSchemeHandler(scheme.toLatin1(), catcher);
    page_ = new GuardedPage(profile, *this);
    view_->setPage(page_);
    view_->installEventFilter(this);
    for (QObject* child : view_->children())
        watchInput(child);
    connect(view_, &QWebEngineView::loadFinished, this, [this](bool ok) { emit loadFinished(view_->url(), ok); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
}

// The page must go before the profile it was made with.
BrowserView::~BrowserView()
{
    delete page_;
    qDeleteAll(findChildren<QWebEnginePage*>(QString(), Qt::FindDirectChildrenOnly));
}

// The path syntax keeps the address as written: a host syntax would add
// the slash whose absence the commands are told apart by.
void BrowserView::registerSchemes(const QStringList& schemes)
{
    registeredSchemes_ = schemes;
    for (const QString& name : schemes) {
        QWebEngineUrlScheme scheme(name.toLatin1());
        scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
        QWebEngineUrlScheme::registerScheme(scheme);
    }
}

bool BrowserView::isOwnScheme(const QUrl& url)
{
    return registeredSchemes_.contains(url.scheme(), Qt::CaseInsensitive);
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

void BrowserView::setStartScript(const QString& source)
{
    static const QString kName = QStringLiteral("tolvane-start");
    QWebEngineScriptCollection& scripts = page_->scripts();
    for (const QWebEngineScript& old : scripts.find(kName))
        scripts.remove(old);
    QWebEngineScript script;
    script.setName(kName);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setSourceCode(source);
    scripts.insert(script);
}

QWidget* BrowserView::inputWidget() const
{
    return view_->focusProxy() ? view_->focusProxy() : view_;
}

// The engine draws into a child widget that it may replace; each new one
// is watched for the user's clicks and keys.
bool BrowserView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view_ && event->type() == QEvent::ChildAdded)
        watchInput(static_cast<QChildEvent*>(event)->child());
    else if (event->type() == QEvent::MouseButtonRelease)
        lastUserInput_.start();
    else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)
            lastUserInput_.start();
    }
    return QWidget::eventFilter(watched, event);
}

void BrowserView::watchInput(QObject* child)
{
    if (child->isWidgetType())
        child->installEventFilter(this);
}

bool BrowserView::takeUserClick()
{
    if (!lastUserInput_.isValid() || lastUserInput_.elapsed() > kClickWindowMs)
        return false;
    lastUserInput_.invalidate();
    return true;
}

bool BrowserView::takeClicked(const QUrl& url)
{
    if (clickedUrl_.isEmpty() || clickedUrl_ != url)
        return false;
    clickedUrl_.clear();
    return true;
}

void BrowserView::releaseWindowFor(const QUrl& url)
{
    for (QWebEnginePage* window : findChildren<QWebEnginePage*>(Qt::FindDirectChildrenOnly)) {
        if (window->property(kHandedOver) == url) {
            window->setProperty(kHandedOver, {});
            window->deleteLater();
            return;
        }
    }
}

bool BrowserView::decide(const Navigation& navigation) const
{
    return !decider_ || decider_(navigation);
}
