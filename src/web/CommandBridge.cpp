#include "web/CommandBridge.h"

#include "core/AppContext.h"
#include "core/Product.h"
#include "platform/Opener.h"
#include "web/FirstRunFlow.h"

#include <QTimer>

namespace {
const QString kCommandScheme = QStringLiteral("tolvane://");
const QString kNewWindowScheme = QStringLiteral("tolvanenewwindow://");
using Kind = BrowserView::Navigation::Kind;
constexpr int kIgnoredLinesPerMinute = 20;
constexpr qint64 kMinuteMs = 60000;
}

CommandBridge::CommandBridge(AppContext& context, FirstRunFlow& firstRun, Opener& opener, std::function<QUrl()> siteBase)
    : context_(context), firstRun_(firstRun), opener_(opener), siteBase_(std::move(siteBase))
{
}

// QUrl reads "scheme://http://host/x" as the host "http" with an empty
// port and drops its colon; put it back so the text is what the page wrote.
QString CommandBridge::writtenText(const QUrl& url)
{
    if (url.port() >= 0 || url.host().isEmpty() || !url.path().startsWith(QStringLiteral("//")))
        return url.toString();
    return url.scheme() + QStringLiteral("://") + url.host() + QLatin1Char(':')
        + url.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority);
}

bool CommandBridge::decide(const BrowserView::Navigation& navigation)
{
    const QString text = writtenText(navigation.url);
    if (text.contains(kCommandScheme, Qt::CaseInsensitive)) {
        const QString why = refusal(navigation);
        if (why.isEmpty())
            obey(text);
        else
            logIgnored(QStringLiteral("command ") + text, why);
        return false;
    }
    if (text.contains(kNewWindowScheme, Qt::CaseInsensitive)) {
        openOutside(QUrl(text.mid(kNewWindowScheme.size())), navigation);
        return false;
    }
    if (isAdvertClick(text, navigation.userClicked)) {
        openOutside(navigation.url, navigation);
        return false;
    }
    return true;
}

// A command counts only when a frame of the maker's site asked for it
// itself: not a server it was sent on to, not an image on its page.
QString CommandBridge::refusal(const BrowserView::Navigation& navigation) const
{
    switch (navigation.kind) {
    case Kind::Redirect:
        return QStringLiteral("it came through a redirect");
    case Kind::Resource:
        return QStringLiteral("a page asked for it as a resource");
    case Kind::Request:
        break;
    }
    if (navigation.initiator.isEmpty())
        return QStringLiteral("the frame that asked for it is unknown");
    if (!fromMakersSite(navigation.initiator))
        return QStringLiteral("it came from a frame outside the maker's site (") + navigation.initiator.toString() + ')';
    return {};
}

// The command runs after the browser has had its answer: an update or a
// file dialog must not run inside the browser's own call.
void CommandBridge::obey(const QString& command)
{
    // The browser lower-cases the part after the scheme, where these
    // commands live.
    const QString normalised = command.toLower();
    std::function<void()> action;
    if (normalised.contains(QStringLiteral("tolvane://getnewversion")))
        action = autoUpdate_;
    else if (normalised == QStringLiteral("tolvane://acceptterms/"))
        action = [this] { firstRun_.acceptTerms(); };
    else if (normalised == QStringLiteral("tolvane://finishfirstrun/"))
        action = [this] { firstRun_.finishFirstRun(); };
    else if (normalised == QStringLiteral("tolvane://locatesvq/"))
        action = [this] { firstRun_.locateSvq(); };
    if (action)
        QTimer::singleShot(0, &pending_, action);
}

bool CommandBridge::fromMakersSite(const QUrl& origin) const
{
    const QUrl base = siteBase_();
    return !base.isEmpty() && origin.scheme() == base.scheme() && origin.host() == base.host()
        && origin.port(80) == base.port(80);
}

bool CommandBridge::isAdvertClick(const QString& url, bool userClicked)
{
    return (url.contains(QStringLiteral("brellis")) && userClicked)
        || (url.contains(QStringLiteral("click")) && url.contains(Product::kAdNetworkDomain))
        || (url.contains(QStringLiteral("map")) && url.contains(QStringLiteral("da2180")));
}

// Only web addresses leave the program this way, and only when the user
// clicked for them: a page alone never opens the user's browser.
void CommandBridge::openOutside(const QUrl& url, const BrowserView::Navigation& navigation)
{
    const QString what = QStringLiteral("opening ") + url.toString() + QStringLiteral(" in the browser");
    if (url.scheme() != QStringLiteral("http") && url.scheme() != QStringLiteral("https"))
        logIgnored(what, QStringLiteral("it is not a web address"));
    else if (!navigation.userClicked || navigation.kind != Kind::Request)
        logIgnored(what, QStringLiteral("the user did not click for it"));
    else
        opener_.open(url);
}

// A page repeating its requests in a loop must not fill the log.
void CommandBridge::logIgnored(const QString& what, const QString& why)
{
    if (!ignoredMinute_.isValid() || ignoredMinute_.elapsed() >= kMinuteMs) {
        ignoredMinute_.start();
        ignoredThisMinute_ = 0;
    }
    ++ignoredThisMinute_;
    if (ignoredThisMinute_ <= kIgnoredLinesPerMinute)
        context_.log().writeLog(QStringLiteral("Ignored ") + what + QStringLiteral(": ") + why);
    else if (ignoredThisMinute_ == kIgnoredLinesPerMinute + 1)
        context_.log().writeLog(QStringLiteral("Further ignored requests of this minute are not logged"));
}
