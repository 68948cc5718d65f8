#include "web/CommandBridge.h"

#include "core/AppContext.h"
#include "core/Product.h"
#include "platform/ShellOpen.h"
#include "web/FirstRunFlow.h"

#include <QTimer>

namespace {
const QString kCommandScheme = QStringLiteral("tolvane://");
const QString kNewWindowScheme = QStringLiteral("tolvanenewwindow://");
}

CommandBridge::CommandBridge(AppContext& context, FirstRunFlow& firstRun, std::function<QUrl()> siteBase)
    : context_(context), firstRun_(firstRun), siteBase_(std::move(siteBase))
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

bool CommandBridge::decide(const QUrl& url, const QUrl& fromPage, bool linkClicked)
{
    const QString text = writtenText(url);
    if (text.contains(kCommandScheme, Qt::CaseInsensitive)) {
        obey(text, fromPage);
        return false;
    }
    if (text.contains(kNewWindowScheme, Qt::CaseInsensitive)) {
        openOutside(QUrl(text.mid(kNewWindowScheme.size())));
        return false;
    }
    if (isAdvertClick(text, linkClicked)) {
        openOutside(url);
        return false;
    }
    return true;
}

// The command runs after the browser has had its answer: an update or a
// file dialog must not run inside the browser's own call.
void CommandBridge::obey(const QString& command, const QUrl& fromPage)
{
    if (!fromMakersSite(fromPage)) {
        context_.log().WriteLog(QStringLiteral("Ignored command from a page outside the maker's site: ") + command
            + QStringLiteral(" (from ") + fromPage.toString() + QStringLiteral(")"));
        return;
    }
    // The browser lower-cases the host, where these commands live.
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
        QTimer::singleShot(0, action);
}

bool CommandBridge::fromMakersSite(const QUrl& page) const
{
    const QUrl base = siteBase_();
    return !base.isEmpty() && page.scheme() == base.scheme() && page.host() == base.host()
        && page.port(80) == base.port(80);
}

bool CommandBridge::isAdvertClick(const QString& url, bool linkClicked)
{
    return (url.contains(QStringLiteral("brellis")) && linkClicked)
        || (url.contains(QStringLiteral("click")) && url.contains(Product::kAdNetworkDomain))
        || (url.contains(QStringLiteral("map")) && url.contains(QStringLiteral("da2180")));
}

// Only web addresses leave the program this way.
void CommandBridge::openOutside(const QUrl& url)
{
    if (url.scheme() == QStringLiteral("http") || url.scheme() == QStringLiteral("https"))
        ShellOpen::open(url);
}
