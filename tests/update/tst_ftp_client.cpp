/*
 * Tests the FTP client used by the update, from parsing passive replies and URLs up to whole
 * downloads. Some tests use PyFtpServer for byte-exact transfers. Others use ScriptedFtpServer,
 * which can hold back, batch, split, withhold or falsify replies. Most tests go through the
 * download helper, which gathers progress lines and waits for the finished signal. Many tests run
 * a second download on the same client, because the client must be free again after each success
 * or failure. The failing and hostile tables shorten the client's limits with setLimits, so stalls
 * and oversize transfers fail within a few seconds.
 */
#include "PyFtpServer.h"
#include "ScriptedFtpServer.h"
#include "TestEnvironment.h"
#include "TestFiles.h"

#include "update/FtpClient.h"
#include "update/UpdateSettings.h"

#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <functional>

using ServerSetup = std::function<void(ScriptedFtpServer&)>;
// Lets a setup callback be a data-driven test column, so each row of the failing and hostile
// tables can configure its own ScriptedFtpServer.
Q_DECLARE_METATYPE(ServerSetup)

namespace {
// Upper bound for any single wait on the finished signal; a download still running after 10 s
// counts as not ended.
constexpr int kWaitMs = 10000;
// Used for both time windows in the failing-server table, so a server that goes silent is given up
// on after 300 ms.
constexpr std::chrono::milliseconds kShortStall{300};
// Short windows so that hostile servers fail quickly; the real ones are 30 s.
constexpr std::chrono::milliseconds kTestWindow{2000};
// Size cap given to the client in the hostile table; 64 * 1024 = 65536, the number in the expected
// 'larger than 65536 bytes' reasons.
constexpr qint64 kTestLargestFile = 64 * 1024;

// Seeds the generator with the size itself, so the same size always yields the same bytes and a
// failed comparison can be reproduced.
QByteArray randomBytes(qsizetype size)
{
    // Left uninitialized because the loop overwrites every byte.
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(size);
    for (char& byte : bytes)
        byte = static_cast<char>(generator.bounded(256));
    return bytes;
}

QString lastLine(const QStringList& lines)
{
    // QList::value returns a default QString for index -1, so an empty list yields an empty line
    // instead of failing an assertion.
    return lines.value(lines.size() - 1);
}

// What one download showed and how it ended.
struct Download {
    // Every progress line in emission order; the last one carries the final byte count.
    QStringList lines;
    // Whether the client took the download and finished it.
    bool ended = false;
    // The first and second arguments of the finished signal: the success flag and the failure
    // text.
    bool ok = false;
    QString reason;
};

// Runs one download to its end.
Download download(FtpClient& client, const QString& url, const QString& localFile)
{
    // If download() refuses the URL, ended stays false and the helper does not wait.
    Download result;
    // The connection lives only for this call and is removed before returning, so a reused client
    // never appends to an earlier result.
    const auto connection
        = QObject::connect(&client, &FtpClient::progress, [&result](const QString& line) { result.lines << line; });
    QSignalSpy finished(&client, &FtpClient::finished);
    // The spy is checked before waiting, in case finished was already emitted before wait()
    // started; wait() alone would miss that emission and time out.
    if (client.download(url, localFile) && (!finished.isEmpty() || finished.wait(kWaitMs))) {
        result.ended = true;
        // Only the first emission is read; tests that count emissions use their own spy.
        result.ok = finished[0][0].toBool();
        result.reason = finished[0][1].toString();
    }
    QObject::disconnect(connection);
    return result;
}

// Binds an ephemeral loopback port and returns its number; the probe closes when it goes out of
// scope, so connecting there is normally refused.
quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress("127.0.0.1"));
    return probe.serverPort();
}
}

class FtpClientTest : public QObject {
    Q_OBJECT
private slots:
    // An expected port of 0 marks a row that must not parse. The port is hi*256+lo: 200*256+10 =
    // 51210, 19*256+137 = 5001, 4*256+1 = 1025.
    void parsesPassiveReplies_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("port above 50000") << "227 Entering Passive Mode (10,0,0,1,200,10)" << "10.0.0.1" << 51210;
        QTest::newRow("usual") << "227 Entering Passive Mode (192,168,0,5,19,137)" << "192.168.0.5" << 5001;
        // With two parenthesised groups, the address is taken from the last one.
        QTest::newRow("last parenthesis counts") << "227 Mode (a) (127,0,0,1,4,1)" << "127.0.0.1" << 1025;
        QTest::newRow("no parentheses") << "227 Entering Passive Mode 127,0,0,1,4,1" << "127.0.0.1" << 1025;
        QTest::newRow("too few numbers") << "227 Entering Passive Mode (127,0,0,1,4)" << "" << 0;
        QTest::newRow("byte out of range") << "227 Entering Passive Mode (127,0,0,1,256,1)" << "" << 0;
        // A zero port is rejected even though every number is a valid byte.
        QTest::newRow("port zero") << "227 Entering Passive Mode (127,0,0,1,0,0)" << "" << 0;
    }

    void parsesPassiveReplies()
    {
        QFETCH(QString, line);
        QFETCH(QString, host);
        QFETCH(int, port);
        const auto parsed = FtpClient::parsePassiveReply(line);
        // Rows expecting port 0 fail if anything parses, and the others fail if nothing does.
        QCOMPARE(parsed.has_value(), port != 0);
        if (parsed) {
            QCOMPARE(parsed->host, host);
            QCOMPARE(int(parsed->port), port);
        }
    }

    // The rows require port 21 when none is given, the scheme in lower case, a non-empty host and
    // path, and a port no higher than 65535.
    void parsesUrls_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("path");
        QTest::newRow("nested path") << "ftp://ftp.brellis.example/dir/sub/file.exe" << "ftp.brellis.example" << 21
                                     << "/dir/sub/file.exe";
        QTest::newRow("explicit port") << "ftp://127.0.0.1:2121/a.exe" << "127.0.0.1" << 2121 << "/a.exe";
        QTest::newRow("other scheme") << "http://host/a.exe" << "" << 0 << "";
        QTest::newRow("scheme in capitals") << "FTP://host/a.exe" << "" << 0 << "";
        QTest::newRow("no path") << "ftp://host" << "" << 0 << "";
        QTest::newRow("no host") << "ftp:///a.exe" << "" << 0 << "";
        QTest::newRow("bad port") << "ftp://host:99999/a.exe" << "" << 0 << "";
    }

    void parsesUrls()
    {
        QFETCH(QString, url);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, path);
        const auto target = FtpClient::parseUrl(url);
        QCOMPARE(target.has_value(), port != 0);
        if (target) {
            QCOMPARE(target->host, host);
            QCOMPARE(int(target->port), port);
            QCOMPARE(target->path, path);
        }
    }

    // Fetches a small text file and a large random one from a nested directory, one after the
    // other, with the same client.
    void fetchesFilesByteForByteFromARealServer()
    {
        TestEnvironment env;
        const QByteArray small("tiny update\n");
        // 6 * 1024 * 1024 + 123 = 6291579 bytes.
        const QByteArray large = randomBytes(6 * 1024 * 1024 + 123);
        env.writeFile("ftp/small.txt", small);
        env.writeFile("ftp/dir/sub/large.bin", large);
        PyFtpServer server;
        QVERIFY(server.start(env.path("ftp")));

        // One client, reused as the update does for each file.
        FtpClient client;
        // Sets the anonymous password the update itself takes from its settings.
        client.setPassword(UpdateSettings(env.context().settings()).anonymousPassword());
        const Download first = download(client, server.url("/small.txt"), env.path("small.txt"));
        QVERIFY2(first.ok, qPrintable(first.reason));
        QCOMPARE(readAll(env.path("small.txt")), small);
        // small is 12 bytes: 'tiny update' plus the newline.
        QCOMPARE(lastLine(first.lines), QString("Downloaded 12 of 12 bytes"));

        const Download second = download(client, server.url("/dir/sub/large.bin"), env.path("large.bin"));
        QVERIFY2(second.ok, qPrintable(second.reason));
        // QVERIFY on == instead of QCOMPARE, so a mismatch does not print 6 MiB of values.
        QVERIFY(readAll(env.path("large.bin")) == large);
        QCOMPARE(lastLine(second.lines), QString("Downloaded %1 of %1 bytes").arg(large.size()));
        // Free again after the second, too.
        QVERIFY(download(client, server.url("/small.txt"), env.path("small.txt")).ok);
    }

    // A 100000-byte local file must end up as exactly the 3 server bytes, with none of the old
    // contents left after them.
    void replacesALongerLocalFileWhole()
    {
        TestEnvironment env;
        env.writeFile("ftp/short.bin", "new");
        const QString local = env.writeFile("program/short.bin", QByteArray(100000, 'x'));
        PyFtpServer server;
        QVERIFY(server.start(env.path("ftp")));
        FtpClient client;
        const Download fetched = download(client, server.url("/short.bin"), local);
        QVERIFY2(fetched.ok, qPrintable(fetched.reason));
        QCOMPARE(readAll(local), QByteArray("new"));
    }

    void missingFileOnARealServerFails()
    {
        TestEnvironment env;
        PyFtpServer server;
        QVERIFY(server.start(env.path("program")));
        FtpClient client;
        QSignalSpy finished(&client, &FtpClient::finished);
        // The helper's result is ignored; the test's own spy checks that finished fired exactly
        // once.
        download(client, server.url("/nothere.exe"), env.path("nothere.exe"));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished[0][0].toBool(), false);
        QVERIFY2(finished[0][1].toString().contains("550"), qPrintable(finished[0][1].toString()));
        QVERIFY(!QFile::exists(env.path("nothere.exe")));
    }

    void pipelinesTheLoginAndHandlesAMultiLineGreeting()
    {
        TestEnvironment env;
        ScriptedFtpServer server;
        // The greeting only comes with the answer to PASS, so the login
        // works only if the client sent both without waiting for it.
        server.greeting.clear();
        // An empty reply means the server sends nothing for that command.
        server.replies["USER"] = "";
        // The '220-230 is not meant here' continuation line must not be read as the 230 login
        // reply; only '230 Logged in', after '230-Hello', completes the login.
        server.replies["PASS"] = "220-Welcome to the scripted server\r\n220-230 is not meant here\r\n220 Ready\r\n"
                                 "331 Password please\r\n230-Hello\r\n230 Logged in\r\n";
        server.body = "program bytes";
        QVERIFY(server.listen());
        FtpClient client;
        client.setPassword(UpdateSettings(env.context().settings()).anonymousPassword());
        const Download fetched = download(client, server.url("/dir/sub/file.exe"), env.path("file.exe"));
        QVERIFY2(fetched.ok, qPrintable(fetched.reason));
        QCOMPARE(readAll(env.path("file.exe")), QByteArray("program bytes"));
        // The exact command order, with nothing extra and nothing repeated: login, binary type,
        // size query, passive mode, retrieve, quit.
        const QStringList expected{"USER anonymous", "PASS tolvane@brellis", "TYPE I", "SIZE /dir/sub/file.exe", "PASV",
            "RETR /dir/sub/file.exe", "QUIT"};
        QCOMPARE(server.commands(), expected);
    }

    // TYPE and SIZE get no reply of their own. Their answers arrive together with the PASV reply
    // in one block, so the client must match each line to its pending command in order.
    void handlesSeveralRepliesInOneBlock()
    {
        TestEnvironment env;
        ScriptedFtpServer server;
        server.replies["TYPE"] = "";
        server.replies["SIZE"] = "";
        server.replies["PASV"] = "200 Binary\r\n213 5\r\n227 Entering Passive Mode %PASV%\r\n";
        server.body = "12345";
        QVERIFY(server.listen());
        FtpClient client;
        const Download fetched = download(client, server.url("/a.exe"), env.path("a.exe"));
        QVERIFY2(fetched.ok, qPrintable(fetched.reason));
        // A single progress line whose total, 5, comes from the batched '213 5'.
        QCOMPARE(fetched.lines, QStringList{"Downloaded 5 of 5 bytes"});
    }

    void readsRepliesThatArriveInPieces()
    {
        TestEnvironment env;
        ScriptedFtpServer server;
        // Replies arrive split across reads, so the client must buffer partial lines until they
        // are complete.
        server.splitReplies = true;
        server.body = "pieces";
        QVERIFY(server.listen());
        FtpClient client;
        const Download fetched = download(client, server.url("/a.exe"), env.path("a.exe"));
        QVERIFY2(fetched.ok, qPrintable(fetched.reason));
        QCOMPARE(readAll(env.path("a.exe")), QByteArray("pieces"));
    }

    // When SIZE is refused, progress shows the size last announced to this client. It is 0 at
    // first, then 7 after the download of /b, and the download still succeeds.
    void refusedSizeShowsThePreviousSize()
    {
        TestEnvironment env;
        ScriptedFtpServer server;
        QVERIFY(server.listen());
        FtpClient client;

        server.replies["SIZE"] = "550 SIZE not allowed\r\n";
        server.body = "abc";
        QCOMPARE(download(client, server.url("/a"), env.path("a")).lines, QStringList{"Downloaded 3 of 0 bytes"});

        server.replies.remove("SIZE");
        server.body = "abcdefg";
        QCOMPARE(download(client, server.url("/b"), env.path("b")).lines, QStringList{"Downloaded 7 of 7 bytes"});

        server.replies["SIZE"] = "550 SIZE not allowed\r\n";
        server.body = "xy";
        const Download last = download(client, server.url("/c"), env.path("c"));
        // The total is still 7, from /b, while only 2 bytes arrive.
        QCOMPARE(last.lines, QStringList{"Downloaded 2 of 7 bytes"});
        QVERIFY(last.ok);
        QCOMPARE(readAll(env.path("c")), QByteArray("xy"));
    }

    void dataConnectionGoesToTheControlPeerOnly()
    {
        TestEnvironment env;
        ScriptedFtpServer server;
        server.namedAddress = "127.0.0.2";
        server.body = "from the real peer";
        QVERIFY(server.listen());
        // Keeps the passive port in the range also covered by the 'port above 50000' parse row.
        QVERIFY(server.dataPort() > 50000);
        FtpClient client;
        const Download fetched = download(client, server.url("/a.exe"), env.path("a.exe"));
        QVERIFY2(fetched.ok, qPrintable(fetched.reason));
        QCOMPARE(readAll(env.path("a.exe")), QByteArray("from the real peer"));
        QCOMPARE(server.decoyConnections(), 0);
    }

    // Each row breaks one step of an otherwise working script. The reason column is a substring
    // the failure text must contain.
    void failingServersEndTheDownload_data()
    {
        QTest::addColumn<ServerSetup>("setup");
        QTest::addColumn<QString>("reason");
        QTest::newRow("greeting refuses") << ServerSetup([](ScriptedFtpServer& s) { s.greeting = "421 Too many users\r\n"; })
                                          << "421 Too many users";
        QTest::newRow("user refused") << ServerSetup([](ScriptedFtpServer& s) { s.replies["USER"] = "530 No anonymous\r\n"; })
                                      << "refused USER anonymous: 530";
        QTest::newRow("password refused")
            << ServerSetup([](ScriptedFtpServer& s) { s.replies["PASS"] = "530 Login incorrect\r\n"; })
            << "refused PASS: 530";
        QTest::newRow("passive refused")
            << ServerSetup([](ScriptedFtpServer& s) { s.replies["PASV"] = "425 No passive mode\r\n"; }) << "refused PASV: 425";
        QTest::newRow("unreadable passive reply")
            << ServerSetup([](ScriptedFtpServer& s) { s.replies["PASV"] = "227 Entering Passive Mode (x)\r\n"; })
            << "unreadable passive address";
        QTest::newRow("file missing")
            << ServerSetup([](ScriptedFtpServer& s) { s.replies["RETR"] = "550 No such file\r\n"; }) << "refused RETR /a.exe: 550";
        // Part of the body arrives, then 426 instead of the normal completion reply.
        QTest::newRow("transfer aborted") << ServerSetup([](ScriptedFtpServer& s) {
            s.body = "half of it";
            s.transferEnd = "426 Connection closed; transfer aborted\r\n";
        }) << "426";
        QTest::newRow("drops at login") << ServerSetup([](ScriptedFtpServer& s) { s.dropOn = "USER"; })
                                        << "closed the connection";
        QTest::newRow("drops at transfer") << ServerSetup([](ScriptedFtpServer& s) { s.dropOn = "RETR"; })
                                           << "closed the connection";
        // PASV gets no reply at all; with the 300 ms stall limit this fails as 'stopped
        // answering'.
        QTest::newRow("stops answering") << ServerSetup([](ScriptedFtpServer& s) { s.replies["PASV"] = ""; })
                                         << "stopped answering";
    }

    void failingServersEndTheDownload()
    {
        QFETCH(ServerSetup, setup);
        QFETCH(QString, reason);
        TestEnvironment env;
        ScriptedFtpServer server;
        setup(server);
        QVERIFY(server.listen());
        FtpClient client;
        // Both time windows are 300 ms, so silence fails fast, with 1000 bytes per window. The 512
        // MiB cap is never reached by these rows.
        client.setLimits({kShortStall, kShortStall, 1000, qint64(512) * 1024 * 1024});
        QSignalSpy finished(&client, &FtpClient::finished);
        download(client, server.url("/a.exe"), env.path("a.exe"));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished[0][0].toBool(), false);
        QVERIFY2(finished[0][1].toString().contains(reason), qPrintable(finished[0][1].toString()));
        // A failed download must not leave a local file behind.
        QVERIFY(!QFile::exists(env.path("a.exe")));
        // The client is free again and fails the same way.
        const Download again = download(client, server.url("/a.exe"), env.path("a.exe"));
        QVERIFY(again.ended);
        QVERIFY2(again.reason.contains(reason), qPrintable(again.reason));
    }

    void hostileServersFailWithinTheRulesWindow_data()
    {
        using Mode = ScriptedFtpServer::BodyMode;
        QTest::addColumn<ServerSetup>("setup");
        QTest::addColumn<QString>("reason");
        // The greeting is withheld and a '220-' continuation line is trickled, so the reply never
        // completes. The bytes still arriving must not hold off the 2 s window.
        QTest::newRow("trickling greeting") << ServerSetup([](ScriptedFtpServer& s) {
            s.greeting.clear();
            s.replies["USER"] = "";
            s.replies["PASS"] = "";
            s.trickle = "220-still getting ready\r\n";
        }) << "no transfer within 2 s";
        // After '220-', 8192 'x' bytes come every 5 ms, forming a line that never ends; it must
        // fail within the same window.
        QTest::newRow("endless line") << ServerSetup([](ScriptedFtpServer& s) {
            s.greeting = "220-";
            s.replies["USER"] = "";
            s.replies["PASS"] = "";
            s.trickle = QByteArray(8192, 'x');
            s.tickInterval = std::chrono::milliseconds(5);
        }) << "no transfer within 2 s";
        // The body is trickled too slowly to reach 1000 bytes in a 2 s window.
        QTest::newRow("trickling data") << ServerSetup([](ScriptedFtpServer& s) {
            s.body = QByteArray(5000, 'd');
            s.bodyMode = Mode::Trickle;
        }) << "fewer than 1000 bytes in 2 s";
        // All the data arrives, but the completion reply only trickles and QUIT gets no answer, so
        // ending must still take under 2 s.
        QTest::newRow("trickling after the data") << ServerSetup([](ScriptedFtpServer& s) {
            s.body = "all of it";
            s.transferEnd.clear();
            s.replies["QUIT"] = "";
            s.trickle = "226-nearly done\r\n";
        }) << "did not end within 2 s";
        // 10 bytes are announced and 500 sent.
        QTest::newRow("more than announced") << ServerSetup([](ScriptedFtpServer& s) {
            s.replies["SIZE"] = "213 10\r\n";
            s.body = QByteArray(500, 'o');
        }) << "more than the 10 bytes it announced";
        // No size is announced, and 65537 bytes exceed the 65536 cap.
        QTest::newRow("larger than any update file") << ServerSetup([](ScriptedFtpServer& s) {
            s.replies["SIZE"] = "550 No size\r\n";
            s.body = QByteArray(kTestLargestFile + 1, 'o');
        }) << "larger than 65536 bytes";
        // An announced size above the cap fails with the same reason.
        QTest::newRow("announced larger than any update file")
            << ServerSetup([](ScriptedFtpServer& s) { s.replies["SIZE"] = "213 9999999999999\r\n"; })
            << "larger than 65536 bytes";
        QTest::newRow("endless data") << ServerSetup([](ScriptedFtpServer& s) {
            s.replies["SIZE"] = "550 No size\r\n";
            s.bodyMode = Mode::Endless;
        }) << "larger than 65536 bytes";
        // The transfer ends normally after only 500 of the announced 1000 bytes, and the shortfall
        // must still fail it.
        QTest::newRow("short data with 226") << ServerSetup([](ScriptedFtpServer& s) {
            s.replies["SIZE"] = "213 1000\r\n";
            s.body = QByteArray(500, 's');
        }) << "sent 500 of the 1000 bytes it announced";
    }

    // Each ends within the rule's window, and the file already in place
    // stays as it was, with nothing left beside it.
    void hostileServersFailWithinTheRulesWindow()
    {
        QFETCH(ServerSetup, setup);
        QFETCH(QString, reason);
        TestEnvironment env;
        const QString local = env.writeFile("program/a.exe", "the file already in place");
        ScriptedFtpServer server;
        setup(server);
        QVERIFY(server.listen());
        FtpClient client;
        // Both windows are 2 s, with at least 1000 bytes per window and the 64 KiB cap.
        client.setLimits({kTestWindow, kTestWindow, 1000, kTestLargestFile});
        QSignalSpy finished(&client, &FtpClient::finished);
        QElapsedTimer clock;
        clock.start();
        // Called directly instead of through the helper, so the clock covers only the client's own
        // run.
        QVERIFY(client.download(server.url("/a.exe"), local));
        QVERIFY(finished.wait(kWaitMs));
        const QString failure = finished[0][1].toString();
        qInfo("ended after %lld ms: %s", clock.elapsed(), qPrintable(failure));
        // Allows 1 s over the 2 s window: under 3000 ms in all.
        QVERIFY(clock.elapsed() < kTestWindow.count() + 1000);
        QCOMPARE(finished[0][0].toBool(), false);
        QVERIFY2(failure.contains(reason), qPrintable(failure));
        QCOMPARE(readAll(local), QByteArray("the file already in place"));
        // Hidden files are listed too, so any partial or temporary download left beside a.exe
        // would show here.
        QCOMPARE(QDir(env.path("program")).entryList(QDir::Files | QDir::Hidden), QStringList{"a.exe"});
    }

    void refusedConnectionFails()
    {
        TestEnvironment env;
        // Nothing listens on this port, so the connection is refused.
        const QString url = QString("ftp://127.0.0.1:%1/a.exe").arg(closedPort());
        FtpClient client;
        // The second try shows that the client is free again.
        for (int attempt = 1; attempt <= 2; ++attempt) {
            const Download refused = download(client, url, env.path("a.exe"));
            QVERIFY(refused.ended);
            QVERIFY(!refused.ok);
            QVERIFY2(refused.reason.contains("refused"), qPrintable(refused.reason));
        }
    }

    void otherUrlsStartNothing()
    {
        TestEnvironment env;
        FtpClient client;
        QSignalSpy finished(&client, &FtpClient::finished);
        // Neither a non-ftp URL nor a pathless one starts a download, and neither emits finished.
        QVERIFY(!client.download("http://127.0.0.1/a.exe", "unused"));
        QVERIFY(!client.download("ftp://127.0.0.1", "unused"));
        QCOMPARE(finished.size(), 0);
        // Nor do they keep the client from taking a proper one.
        QVERIFY(download(client, QString("ftp://127.0.0.1:%1/a.exe").arg(closedPort()), env.path("a.exe")).ended);
    }

    void ftpFetchReportsProgressAndOutcome()
    {
        TestEnvironment env;
        env.writeFile("ftp/update.bin", randomBytes(300000));
        PyFtpServer server;
        QVERIFY(server.start(env.path("ftp")));

        QProcess fetch;
        // The standalone fetch program is given the URL and the local path as arguments.
        fetch.start(TOLVANE_FTP_FETCH, {server.url("/update.bin"), env.path("update.bin")});
        QVERIFY(fetch.waitForFinished(kWaitMs));
        QCOMPARE(fetch.exitCode(), 0);
        // Progress goes to standard output, one line each. Empty parts are dropped so a trailing
        // newline leaves no blank last line.
        const QStringList lines = QString::fromUtf8(fetch.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lastLine(lines), QString("Downloaded 300000 of 300000 bytes"));
        QCOMPARE(readAll(env.path("update.bin")), readAll(env.path("ftp/update.bin")));

        const QString existing = env.writeFile("missing.bin", "kept when the download fails");
        fetch.start(TOLVANE_FTP_FETCH, {server.url("/missing.bin"), existing});
        QVERIFY(fetch.waitForFinished(kWaitMs));
        // Failure gives exit code 1, the 550 on standard error, and the existing file unchanged.
        QCOMPARE(fetch.exitCode(), 1);
        QVERIFY(fetch.readAllStandardError().contains("550"));
        QCOMPARE(readAll(existing), QByteArray("kept when the download fails"));
    }
};

// Runs without a GUI application, since only the network and files are used.
QTEST_GUILESS_MAIN(FtpClientTest)
#include "tst_ftp_client.moc"
