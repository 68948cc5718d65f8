/*
 * Serves the site over QHttpServer. The constructor registers exact-path routes, each answering
 * with a SitePage filled from the request's query or with a resource file, plus a missing handler
 * for every other path. Pages are built afresh per request, and the update manifest is re-read
 * from the updates folder each time. Two pieces of state outlive a request: the advert rotation
 * counter and the fragment of the last update-file request. baseUrl returns nothing until listen
 * has bound a port.
 */
#include "SiteServer.h"

#include "SitePage.h"
#include "SiteUpdateManifest.h"

#include <QDir>
#include <QFileInfo>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QRegularExpression>
#include <QUrlQuery>

namespace {

using Status = QHttpServerResponse::StatusCode;

QHttpServerResponse htmlResponse(const SitePage &page, Status status = Status::Ok)
{
    // The page's UTF-8 bytes go out with a matching charset in the content type.
    return QHttpServerResponse(QByteArrayLiteral("text/html; charset=utf-8"), page.html(), status);
}

QHttpServerResponse textResponse(const QString &text, Status status = Status::Ok)
{
    return QHttpServerResponse(QByteArrayLiteral("text/plain; charset=utf-8"), text.toUtf8(), status);
}

// Route patterns are regular expressions; our paths are meant literally ("firstrun.php3").
QString exactly(const QString &path)
{
    // Escaping keeps "." and other regex characters literal, so "/tolvane/firstrun.php3" matches
    // only that exact path.
    return QRegularExpression::escape(path);
}

QString queryValue(const QHttpServerRequest &request, const QString &key)
{
    // Percent-encoding is decoded, so "a%20b" arrives as "a b"; a missing key yields an empty
    // string.
    return request.query().queryItemValue(key, QUrl::FullyDecoded);
}

QHttpServerResponse encoderCheckPage(const QHttpServerRequest &request)
{
    // Only the exact value "1" counts as found; a missing or different value picks the
    // missing-encoder part.
    const bool found = queryValue(request, QStringLiteral("svq")) == QLatin1String("1");
    return htmlResponse(SitePage(QStringLiteral("firstrun2"))
                            .setPart(QStringLiteral("encoder"),
                                     found ? QStringLiteral("parts/svq-found")
                                           : QStringLiteral("parts/svq-missing")));
}

QHttpServerResponse convertedPage(const QHttpServerRequest &request)
{
    const QString encoder = queryValue(request, QStringLiteral("enc"));
    // The file name comes straight from the query and goes through setText, so it is HTML-escaped.
    // enc "1" and "2" pick the first two wordings; any other value, or none, picks the third.
    return htmlResponse(SitePage(QStringLiteral("convertsuccessful"))
                            .setText(QStringLiteral("file"), queryValue(request, QStringLiteral("file")))
                            .setText(QStringLiteral("encoder"),
                                     encoder == QLatin1String("1")   ? QStringLiteral("the SoundVQ encoder")
                                     : encoder == QLatin1String("2") ? QStringLiteral("Tolvane's own TwinVQ encoder")
                                                                     : QStringLiteral("the NTT encoder")));
}

void notFound(const QHttpServerRequest &request, QHttpServerResponder &&responder)
{
    // The requested path is echoed back escaped, and the page is sent with status 404.
    htmlResponse(SitePage(QStringLiteral("notfound")).setText(QStringLiteral("path"), request.url().path()),
                 Status::NotFound)
        .write(std::move(responder));
}

} // namespace

SiteServer::SiteServer(QObject *parent)
    : QObject(parent)
    , m_server(new QHttpServer(this))
{
    // The pages live in this static library, so the linker needs to be told to keep them.
    Q_INIT_RESOURCE(pages);
    addSitePages();
    addProgramPages();
    addUpdateService();
    // Requests whose path matches none of the routes above end up in notFound.
    m_server->setMissingHandler(notFound);
}

bool SiteServer::listen(const QHostAddress &address, quint16 port)
{
    // QHttpServer::listen returns the bound port, or 0 on failure, so m_port == 0 also means not
    // listening.
    m_port = m_server->listen(address, port);
    m_address = address;
    return m_port != 0;
}

quint16 SiteServer::port() const
{
    return m_port;
}

QUrl SiteServer::baseUrl() const
{
    // With no bound port there is nothing to address, so an empty QUrl comes back.
    if (m_port == 0)
        return {};
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(m_address.toString());
    url.setPort(m_port);
    return url;
}

void SiteServer::setUpdatesFolder(const QString &folder)
{
    m_updatesFolder = folder;
}

QString SiteServer::lastUpdateFragment() const
{
    return m_lastUpdateFragment;
}

void SiteServer::addSitePages()
{
    const QList<std::pair<QString, QString>> pages = {
        {QStringLiteral("/"), QStringLiteral("home")},
        {QStringLiteral("/software/"), QStringLiteral("software")},
        {QStringLiteral("/bbs/"), QStringLiteral("bbs")},
        {QStringLiteral("/tolvane/firstrun.php3"), QStringLiteral("firstrun")},
        {QStringLiteral("/tolvane/wherelabels.php3"), QStringLiteral("wherelabels")},
    };
    // name is captured by value because the structured bindings end with the loop while the routes
    // live on.
    for (const auto &[path, name] : pages)
        m_server->route(exactly(path), [name] { return htmlResponse(SitePage(name)); });
    m_server->route(exactly(QStringLiteral("/site.css")), [] {
        return QHttpServerResponse::fromFile(QStringLiteral(":/site/site.css"));
    });
    m_server->route(exactly(QStringLiteral("/facts.js")), [] {
        return QHttpServerResponse::fromFile(QStringLiteral(":/site/facts.js"));
    });
}

void SiteServer::addProgramPages()
{
    // Qt 6.4 routes only accept callable objects, not plain functions.
    m_server->route(exactly(QStringLiteral("/tolvane/firstrun2.php3")),
                    [](const QHttpServerRequest &request) { return encoderCheckPage(request); });
    m_server->route(exactly(QStringLiteral("/tolvane/convertsuccessful.php3")),
                    [](const QHttpServerRequest &request) { return convertedPage(request); });
    m_server->route(exactly(QStringLiteral("/tolvane/welcome.php3")),
                    [this](const QHttpServerRequest &request) { return welcomePage(request); });
    m_server->route(exactly(QStringLiteral("/tolvane/ad.php3")), [this] { return advertPage(); });
}

void SiteServer::addUpdateService()
{
    m_server->route(exactly(QStringLiteral("/tolvane/autoupdate.php3")),
                    [this](const QHttpServerRequest &request) { return updateService(request); });
}

QHttpServerResponse SiteServer::welcomePage(const QHttpServerRequest &request) const
{
    const QString version = queryValue(request, QStringLiteral("version"));
    // The manifest is built per request, so a newly published update.ini is seen at once.
    const bool update = SiteUpdateManifest(m_updatesFolder).offersUpdateTo(version);
    // Right after the first run the program sends the count 0: nobody is back yet.
    const QString count = queryValue(request, QStringLiteral("xcnt"));
    // Any count other than empty or "0" counts as a return visit; both version and count are
    // echoed escaped.
    const bool firstVisit = count.isEmpty() || count == QLatin1String("0");
    return htmlResponse(SitePage(QStringLiteral("welcome"))
                            .setPart(QStringLiteral("greeting"),
                                     firstVisit ? QStringLiteral("parts/greeting-first")
                                                : QStringLiteral("parts/greeting-back"))
                            .setText(QStringLiteral("version"), version)
                            .setText(QStringLiteral("count"), count)
                            .setPart(QStringLiteral("update"),
                                     update ? QStringLiteral("parts/update-offer")
                                            : QStringLiteral("parts/up-to-date")));
}

QHttpServerResponse SiteServer::advertPage()
{
    // Adding an advert is adding a file under pages/ads; the file names set the order.
    const QStringList adverts = QDir(QStringLiteral(":/site/ads")).entryList(QDir::Files, QDir::Name);
    // The counter advances on each request and wraps: with three files, the requests show the
    // first, second, third, then the first again. completeBaseName drops the extension so that
    // SitePage can add ".html" back.
    const QString advert = QFileInfo(adverts.at(m_nextAdvert++ % adverts.size())).completeBaseName();
    return htmlResponse(SitePage(QStringLiteral("ad")).setPart(QStringLiteral("advert"), QStringLiteral("ads/") + advert));
}

QHttpServerResponse SiteServer::updateService(const QHttpServerRequest &request)
{
    const QUrlQuery query = request.query();
    // Re-read on every request so a maker can publish without restarting the site.
    const SiteUpdateManifest manifest(m_updatesFolder);
    // getupdateinfo is checked first, so a request carrying both items gets the question.
    if (query.hasQueryItem(QStringLiteral("getupdateinfo")))
        return textResponse(manifest.question());
    // A request with neither item is answered 400 with an empty body.
    if (!query.hasQueryItem(QStringLiteral("getupdateexe")))
        return textResponse(QString(), Status::BadRequest);
    // The client glues its answer to the question straight after the "1".
    m_lastUpdateFragment = queryValue(request, QStringLiteral("getupdateexe")).mid(1);
    // The reply has one URL per line and is empty when the client's version needs no update.
    return textResponse(manifest.filesFor(queryValue(request, QStringLiteral("ver"))).join(u'\n'));
}
