/*
 * Tests SiteServer by starting it once on a local port and fetching its pages over HTTP. Each test
 * checks the status, content type and body of the reply. The update service answers from an
 * update.ini manifest: publish() writes it into a temporary folder and hands that folder to the
 * server. init() deletes the manifest and detaches the folder before every test function, so each
 * test starts with nothing published. All requests go through get(), and links() pulls link
 * targets out of returned HTML so tests can check where pages point.
 */
#include "SiteServer.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// What get() keeps of one finished request. status stays 0 when the reply carries no HTTP status,
// because toInt() of an empty attribute gives 0.
struct Reply
{
    int status = 0;
    QByteArray contentType;
    QByteArray body;
};

// Ends in '?' so tests append the bare query, e.g. updateService + "getupdateinfo=1".
const QString updateService = QStringLiteral("/tolvane/autoupdate.php3?");
// The two addresses the manifest lists; with them, the files answer is expected to be both joined
// by a newline in this order.
const QString firstRelease = QStringLiteral("ftp://ftp.brellis.example/tolvane/tolvane-0.5.bin");
const QString readme = QStringLiteral("ftp://ftp.brellis.example/tolvane/readme.txt");

// Returns the value of every double-quoted href or src attribute, in document order, after
// decoding the body as UTF-8; single-quoted or unquoted attributes are not matched.
QStringList links(const QByteArray &html)
{
    // Static, so the pattern is compiled once for all calls.
    static const QRegularExpression link(QStringLiteral("(?:href|src)=\"([^\"]*)\""));
    QStringList targets;
    for (const QRegularExpressionMatch &match : link.globalMatch(QString::fromUtf8(html)))
        targets << match.captured(1);
    return targets;
}

} // namespace

// One server, one network manager and one updates folder are shared by every test function, so all
// per-test state must be reset in init().
class TestSite : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void servesPage_data();
    void servesPage();
    void claimsNothingUntrue_data();
    void claimsNothingUntrue();
    void escapesFileName_data();
    void escapesFileName();
    void rotatesAdverts();
    void answersUnknownPathsWith404_data();
    void answersUnknownPathsWith404();
    void updateServiceIsEmptyWithoutManifest_data();
    void updateServiceIsEmptyWithoutManifest();
    void updateServiceAnswersFromManifest_data();
    void updateServiceAnswersFromManifest();
    void rejectsUpdateRequestWithoutQuestion();
    void recordsGluedFragment_data();
    void recordsGluedFragment();
    void welcomeOffersUpdateOnlyWhenOneExists_data();
    void welcomeOffersUpdateOnlyWhenOneExists();
    void picksUpRepublishedManifest();

private:
    Reply get(const QString &pathAndQuery);
    void publish(const QString &version, const QString &question, const QStringList &files);

    SiteServer m_site;
    QNetworkAccessManager m_network;
    QTemporaryDir m_updates;
    // Grows by one on each publish and is never reset, so each manifest written in the run gets a
    // later modification time than the one before.
    int m_publishCount = 0;
};

void TestSite::initTestCase()
{
    QVERIFY(m_updates.isValid());
    QVERIFY(m_site.listen(QHostAddress::LocalHost));
    QVERIFY(m_site.port() != 0);
    QCOMPARE(m_site.baseUrl(), QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_site.port())));
}

// Runs before each test function, so no manifest or folder from one test reaches the next.
// Removing a file that is not there just returns false.
void TestSite::init()
{
    QFile::remove(QDir(m_updates.path()).filePath(QStringLiteral("update.ini")));
    m_site.setUpdatesFolder(QString());
}

// Resolves the path and query against the base URL and waits up to five seconds for finished, then
// copies out status, Content-Type and body. If the reply is already finished, the wait is skipped.
// If the wait times out, the fields come back empty and the caller's comparisons fail instead of
// hanging.
Reply TestSite::get(const QString &pathAndQuery)
{
    QNetworkReply *reply = m_network.get(QNetworkRequest(m_site.baseUrl().resolved(QUrl(pathAndQuery))));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!reply->isFinished())
        finished.wait(5000);
    Reply result{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                 reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(), reply->readAll()};
    // The manager owns the reply; deleteLater frees it once control is back in the event loop.
    reply->deleteLater();
    return result;
}

// Writes an [update] section with version, question and files, with files joined by ", ", then
// points the server at the folder.
void TestSite::publish(const QString &version, const QString &question, const QStringList &files)
{
    QFile ini(QDir(m_updates.path()).filePath(QStringLiteral("update.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(QStringLiteral("[update]\nversion=%1\nquestion=%2\nfiles=%3\n")
                  .arg(version, question, files.join(QStringLiteral(", ")))
                  .toUtf8());
    // Flushes first so the content is written before the time stamp is set; a write after
    // setFileTime would move the modification time again.
    QVERIFY(ini.flush());
    // A maker's edits are seconds apart; QSettings only re-reads a file whose size or time stamp changed.
    QVERIFY(ini.setFileTime(QDateTime::currentDateTime().addSecs(++m_publishCount), QFileDevice::FileModificationTime));
    // The folder is handed over only after the file is written and stamped; republishing hands
    // over the same path again.
    m_site.setUpdatesFolder(m_updates.path());
}

// Each row gives a path, a Content-Type prefix and texts that must all appear in the body.
void TestSite::servesPage_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArrayList>("expected");

    const QByteArray html = "text/html";
    const QByteArray locate = R"(<a id="locate" href="tolvane://LOCATESVQ/")";
    const QByteArray finish = R"(<a id="finish" href="tolvane://FINISHFIRSTRUN/" class="button")";
    QTest::newRow("terms") << "/tolvane/firstrun.php3" << html
                           << QByteArrayList{R"(<a id="accept" href="tolvane://ACCEPTTERMS/" class="button">I accept</a>)",
                                             "Terms of use"};
    // svq=1 takes the found branch, while an empty svq= (row below) takes the missing branch.
    QTest::newRow("encoder found") << "/tolvane/firstrun2.php3?svq=1" << html
                                   << QByteArrayList{locate, finish, "found a SoundVQ encoder"};
    QTest::newRow("encoder missing") << "/tolvane/firstrun2.php3?svq=" << html
                                     << QByteArrayList{locate, finish, "No SoundVQ encoder was found",
                                                       "<strong>VQenc.exe</strong>", "does not come with Tolvane",
                                                       "program folder", "will use its own TwinVQ encoder",
                                                       "cannot run"};
    // A non-zero xcnt gives the return greeting and shows the count; xcnt=0 in the next row gives
    // the first-conversion text instead.
    QTest::newRow("welcome back") << "/tolvane/welcome.php3?version=0.4&xcnt=12" << html
                                  << QByteArrayList{"Welcome back!", R"(<span id="version">0.4</span>)",
                                                    R"(<span id="count">12</span>)"};
    QTest::newRow("welcome after the first run") << "/tolvane/welcome.php3?version=0.4&xcnt=0" << html
                                                 << QByteArrayList{R"(<span id="version">0.4</span>)", "first conversion"};
    // enc picks which encoder the page names: 0, 1 and 2 give three different wordings.
    QTest::newRow("converted with NTT") << "/tolvane/convertsuccessful.php3?file=song.vqf&enc=0" << html
                                        << QByteArrayList{">song.vqf<", ">the NTT encoder<", "red when it was not"};
    QTest::newRow("converted with SoundVQ") << "/tolvane/convertsuccessful.php3?file=song.vqf&enc=1" << html
                                            << QByteArrayList{">song.vqf<", ">the SoundVQ encoder<"};
    QTest::newRow("converted with Tolvane's own") << "/tolvane/convertsuccessful.php3?file=song.vqf&enc=2" << html
                                                  << QByteArrayList{">Tolvane's own TwinVQ encoder<"};
    // "File &gt; Options" checks that the '>' in the menu path is sent as an entity.
    QTest::newRow("missing tags") << "/tolvane/wherelabels.php3" << html
                                  << QByteArrayList{"title", "comment", "artist", "copyright", "File &gt; Options"};
    QTest::newRow("home") << "/" << html << QByteArrayList{R"(href="/software/")", R"(href="/bbs/")"};
    QTest::newRow("software") << "/software/" << html << QByteArrayList{"Tolvane 0.4"};
    QTest::newRow("forum") << "/bbs/" << html << QByteArrayList{"read-only"};
    QTest::newRow("style sheet") << "/site.css" << QByteArray("text/css") << QByteArrayList{"body {"};
}

void TestSite::servesPage()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, type);
    QFETCH(QByteArrayList, expected);

    const Reply reply = get(path);
    QCOMPARE(reply.status, 200);
    QVERIFY2(reply.contentType.startsWith(type), reply.contentType);
    for (const QByteArray &text : expected)
        QVERIFY2(reply.body.contains(text), text);
    // Pages only link to this site or into the program, never to other hosts.
    for (const QString &target : links(reply.body))
        QVERIFY2(target.startsWith(QLatin1String("tolvane://")) || target.startsWith(u'/'), qPrintable(target));
    QVERIFY(!reply.body.contains("{{"));
}

// The success page follows every finished file, failed ones too; only
// Tolvane's own encoder comes with the program; the greeting after the first
// run greets no return.
void TestSite::claimsNothingUntrue_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArrayList>("untrue");
    // Phrases saying the program has no encoder of its own; they must not appear on any page that
    // uses this list.
    const QByteArrayList bundled{"built-in", "ships no encoder", "no encoder of its own"};
    QTest::newRow("finished file") << "/tolvane/convertsuccessful.php3?file=song.vqf&enc=0"
                                   << QByteArrayList{"Done!", "was converted", "built-in"};
    QTest::newRow("encoder missing") << "/tolvane/firstrun2.php3?svq=" << bundled;
    QTest::newRow("encoder found") << "/tolvane/firstrun2.php3?svq=1" << bundled;
    QTest::newRow("after the first run") << "/tolvane/welcome.php3?version=0.4&xcnt=0"
                                         << QByteArrayList{"Welcome back", "start number", "again"};
    QTest::newRow("missing tags") << "/tolvane/wherelabels.php3" << bundled;
    QTest::newRow("home") << "/" << bundled;
}

// Passes only when none of the phrases occur anywhere in the body, compared byte for byte and
// case-sensitively.
void TestSite::claimsNothingUntrue()
{
    QFETCH(QString, path);
    QFETCH(QByteArrayList, untrue);
    const Reply reply = get(path);
    QCOMPARE(reply.status, 200);
    for (const QByteArray &text : untrue)
        QVERIFY2(!reply.body.contains(text), text);
}

// Each row pairs a raw file name with how the page must show it: '<', '>', '&' and '"' become
// entities, and accented letters stay as UTF-8 bytes.
void TestSite::escapesFileName_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("shown");

    QTest::newRow("script") << "/music/<script>alert(1)</script>.vqf"
                            << QByteArray("/music/&lt;script&gt;alert(1)&lt;/script&gt;.vqf");
    QTest::newRow("quotes and ampersand") << R"(/music/Tom & Jerry "Live".vqf)"
                                          << QByteArray("/music/Tom &amp; Jerry &quot;Live&quot;.vqf");
    QTest::newRow("accents") << QStringLiteral("/home/ana/Música/canción.vqf")
                             << QStringLiteral("/home/ana/Música/canción.vqf").toUtf8();
}

void TestSite::escapesFileName()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, shown);

    // The whole name is percent-encoded so that '&', '"', '<' and spaces arrive inside the file
    // parameter; unencoded, "Tom & Jerry" would end file at "Tom " and begin another parameter.
    const Reply reply = get(QStringLiteral("/tolvane/convertsuccessful.php3?enc=0&file=")
                            + QString::fromLatin1(QUrl::toPercentEncoding(file)));
    QCOMPARE(reply.status, 200);
    // The name must fill an element's whole text, directly between '>' and '<'.
    QVERIFY2(reply.body.contains('>' + shown + '<'), reply.body);
    QVERIFY(!reply.body.contains("<script>"));
}

// Fetches the advert page until the first body comes back. Until then, no advert may repeat, at
// most 20 are collected, and at least three distinct adverts must turn up. Each advert must link
// to at least one site page, and every such page must answer 200.
void TestSite::rotatesAdverts()
{
    const QString advertPage = QStringLiteral("/tolvane/ad.php3?version=0.4");
    QByteArrayList adverts{get(advertPage).body};
    // If the server sends the same body every time, the loop ends at once with one advert, and the
    // size check below fails.
    for (QByteArray next = get(advertPage).body; next != adverts.first(); next = get(advertPage).body) {
        QVERIFY(!adverts.contains(next));
        QVERIFY(adverts.size() < 20);
        adverts << next;
    }
    QVERIFY(adverts.size() >= 3);
    for (const QByteArray &advert : adverts) {
        const QStringList targets = links(advert).filter(QRegularExpression(QStringLiteral("^/.+/$|^/$")));
        QVERIFY2(!targets.isEmpty(), advert);
        for (const QString &target : targets)
            QCOMPARE(get(target).status, 200);
    }
}

// The rows check exact path matching: the '.' is literal, "php3x" is not a prefix match, and
// "/software/old/" does not fall under "/software/".
void TestSite::answersUnknownPathsWith404_data()
{
    QTest::addColumn<QString>("path");

    QTest::newRow("unknown page") << "/nowhere.html";
    QTest::newRow("dot is not a wildcard") << "/tolvane/firstrunXphp3";
    QTest::newRow("longer name") << "/tolvane/firstrun.php3x";
    QTest::newRow("sub folder") << "/software/old/";
}

// The 404 page must be HTML and show the requested path; the paths are ASCII, so their UTF-8 bytes
// match the body directly.
void TestSite::answersUnknownPathsWith404()
{
    QFETCH(QString, path);

    const Reply reply = get(path);
    QCOMPARE(reply.status, 404);
    QVERIFY(reply.contentType.startsWith("text/html"));
    QVERIFY(reply.body.contains(path.toUtf8()));
}

// Four rows: the information and files requests, each with no folder and with an empty folder,
// named e.g. "no folder, information".
void TestSite::updateServiceIsEmptyWithoutManifest_data()
{
    QTest::addColumn<bool>("withFolder");
    QTest::addColumn<QString>("query");

    for (const bool withFolder : {false, true}) {
        const char *where = withFolder ? "empty folder" : "no folder";
        QTest::addRow("%s, information", where) << withFolder << "getupdateinfo=1";
        // "exe_tolvane" is glued to the 1 with no separator; recordsGluedFragment checks how the
        // server reads it.
        QTest::addRow("%s, files", where) << withFolder << "getupdateexe=1exe_tolvane&ver=0.4";
    }
}

// With no manifest the service still answers 200 text/plain, with an empty body, whether the
// folder is unset or lacks update.ini (init removed it).
void TestSite::updateServiceIsEmptyWithoutManifest()
{
    QFETCH(bool, withFolder);
    QFETCH(QString, query);

    m_site.setUpdatesFolder(withFolder ? m_updates.path() : QString());
    const Reply reply = get(updateService + query);
    QCOMPARE(reply.status, 200);
    QVERIFY(reply.contentType.startsWith("text/plain"));
    QCOMPARE(reply.body, QByteArray());
}

void TestSite::updateServiceAnswersFromManifest_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("answer");

    const QString files = firstRelease + u'\n' + readme;
    QTest::newRow("information") << "getupdateinfo=1" << "grg:abc:xCnt";
    QTest::newRow("older client") << "getupdateexe=1grg_abc=7&ver=0.4" << files;
    QTest::newRow("older three-part version") << "getupdateexe=1&ver=0.4.9" << files;
    QTest::newRow("same version") << "getupdateexe=1&ver=0.5" << "";
    QTest::newRow("numerically newer") << "getupdateexe=1&ver=0.10" << "";
    QTest::newRow("no version") << "getupdateexe=1" << "";
}

// Publishes for every row, because init removed the manifest before it.
void TestSite::updateServiceAnswersFromManifest()
{
    QFETCH(QString, query);
    QFETCH(QString, answer);

    publish(QStringLiteral("0.5"), QStringLiteral("grg:abc:xCnt"), {firstRelease, readme});
    const Reply reply = get(updateService + query);
    QCOMPARE(reply.status, 200);
    QVERIFY(reply.contentType.startsWith("text/plain"));
    QCOMPARE(QString::fromUtf8(reply.body), answer);
}

void TestSite::rejectsUpdateRequestWithoutQuestion()
{
    // A query with neither getupdateinfo nor getupdateexe is refused with 400.
    QCOMPARE(get(updateService + QStringLiteral("ver=0.4")).status, 400);
}

// The fragment is whatever follows "getupdateexe=1" up to the next '&', e.g. "1grg_abc=7&ver=0.4"
// gives "grg_abc=7", keeping its own '='. It is empty when '&' follows the 1 directly.
void TestSite::recordsGluedFragment_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("fragment");

    QTest::newRow("exe") << "getupdateexe=1exe_tolvane&ver=0.4" << "exe_tolvane";
    QTest::newRow("res") << "getupdateexe=1res_1024x768&ver=0.4" << "res_1024x768";
    QTest::newRow("grg") << "getupdateexe=1grg_abc=7&ver=0.4" << "grg_abc=7";
    QTest::newRow("none") << "getupdateexe=1&ver=0.4" << "";
}

// Nothing is published here; the test checks only the fragment the server stored from this
// request.
void TestSite::recordsGluedFragment()
{
    QFETCH(QString, query);
    QFETCH(QString, fragment);

    QCOMPARE(get(updateService + query).status, 200);
    QCOMPARE(m_site.lastUpdateFragment(), fragment);
}

// The update button appears only when a manifest exists and its version, 0.5, is newer than the
// client's.
void TestSite::welcomeOffersUpdateOnlyWhenOneExists_data()
{
    QTest::addColumn<bool>("published");
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("offered");

    QTest::newRow("older client") << true << "0.4" << true;
    QTest::newRow("same version") << true << "0.5" << false;
    QTest::newRow("newer client") << true << "0.6" << false;
    QTest::newRow("nothing published") << false << "0.4" << false;
}

void TestSite::welcomeOffersUpdateOnlyWhenOneExists()
{
    QFETCH(bool, published);
    QFETCH(QString, version);
    QFETCH(bool, offered);

    // Rows without a manifest rely on init having removed it.
    if (published)
        publish(QStringLiteral("0.5"), QStringLiteral("exe"), {firstRelease});
    const Reply reply = get(QStringLiteral("/tolvane/welcome.php3?version=%1&xcnt=3").arg(version));
    QCOMPARE(reply.status, 200);
    // The whole anchor is matched, so id, target and class must all be present.
    const QByteArray updateLink = R"(<a id="update" href="tolvane://GETNEWVERSION" class="button">)";
    QCOMPARE(reply.body.contains(updateLink), offered);
}

// Uses one files query through three stages. The first manifest gives the 0.5 file. Republishing
// rewrites update.ini with a later time stamp and hands over the same path, so the new file and
// the question "res" must replace the cached answers. Deleting the file then empties the answer
// with no further call to the server.
void TestSite::picksUpRepublishedManifest()
{
    const QString files = updateService + QStringLiteral("getupdateexe=1exe_tolvane&ver=0.4");
    publish(QStringLiteral("0.5"), QStringLiteral("exe"), {firstRelease});
    QCOMPARE(QString::fromUtf8(get(files).body), firstRelease);

    const QString nextRelease = QStringLiteral("ftp://ftp.brellis.example/tolvane/tolvane-0.6.bin");
    publish(QStringLiteral("0.6"), QStringLiteral("res"), {nextRelease});
    QCOMPARE(QString::fromUtf8(get(files).body), nextRelease);
    QCOMPARE(get(updateService + QStringLiteral("getupdateinfo=1")).body, QByteArray("res"));

    QVERIFY(QFile::remove(QDir(m_updates.path()).filePath(QStringLiteral("update.ini"))));
    QCOMPARE(get(files).body, QByteArray());
}

// Runs the tests under a QCoreApplication with no GUI, whose event loop serves both the server and
// the network replies.
QTEST_GUILESS_MAIN(TestSite)
#include "tst_site.moc"
