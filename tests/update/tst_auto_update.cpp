#include "HostileHttpServer.h"
#include "ScriptedFtpServer.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "TestSigner.h"
#include "UpdatePublisher.h"

#include "update/AutoUpdate.h"
#include "update/TrustedComment.h"
#include "update/UpdateInfoAnswer.h"
#include "update/UpdateQuery.h"
#include "update/UpdateStatusWindow.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>

#include <functional>
#include <memory>

using UpdateSetup = std::function<void(UpdatePublisher&, QStringList& urls, QString& publicKey)>;
// Registering the std::function type lets an UpdateSetup lambda serve as a QTest data column in
// refusesAnUpdateThatDoesNotVerify.
Q_DECLARE_METATYPE(UpdateSetup)

namespace {
const QString kReady = QStringLiteral("Click OK to begin installation of auto-update");
const QString kCannotRun = QStringLiteral("Cannot run updater... please update manually!");
const QString kUnreachable = QStringLiteral("Cannot reach the update server... please try again later!");
const QByteArray kOldEncoder = "old encoder run through wine";
constexpr QFile::Permissions kRunBits = QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther;

bool runnable(const QString& path)
{
    // The QFlags test converts to bool: true when the owner may execute the file.
    return QFile::permissions(path) & QFile::ExeOwner;
}

QString lastLogLine(TestEnvironment& env)
{
    // Log entries end with "\r\n"; trimmed removes the final one, so last() is the latest entry
    // and not an empty string.
    return QString::fromUtf8(readAll(env.context().log().livePath())).trimmed().split("\r\n").last();
}

// Puts bytes and their signature, whose trusted comment is given, on the
// server at path; the two URLs.
QStringList publishSignedAs(UpdatePublisher& publisher, const QString& path, const QByteArray& bytes, const QString& comment)
{
    // An empty list means signing failed; the setup lambdas that add its result with += then add
    // nothing.
    if (!TestSigner::signWithComment(publisher.put(path, bytes), comment))
        return {};
    return {publisher.url(path), publisher.url(path + ".minisig")};
}

// One update run against the test's site and FTP server, with the program
// ending and the updater's start recorded instead of happening.
class UpdateRun {
public:
    // The maker's files live under env.path("maker"), apart from the program folder that the
    // update writes into.
    UpdateRun() : publisher(env.path("maker"))
    {
        standIn = env.writeFile("program/tolvane", "#!/bin/sh\necho old program\n");
        QFile::setPermissions(standIn, QFile::permissions(standIn) | kRunBits);
        // A program file that an update could try to replace.
        encoder = env.writeFile("program/VQenc.exe", kOldEncoder);
    }

    // Starts the update, which returns at once.
    AutoUpdate& start(const QUrl& siteBase, std::chrono::milliseconds requestTimeout = std::chrono::seconds(10))
    {
        AutoUpdate::Options options;
        options.siteBase = siteBase;
        options.executablePath = standIn;
        options.screenPixels = QSize(1024, 768);
        // Counting stands in for ending the program.
        options.endProgram = [this] { ++programEnded; };
        // A conversion in progress ends before the log is closed and the
        // updater starts.
        options.endRun = [this] {
            // This is true only if, when endRun is called, nothing has been launched yet and the
            // log still exists; the handover test checks this order.
            runEndedFirst = env.launcher().started().isEmpty() && env.context().log().logExists();
            ++runEnded;
        };
        // The silent and hostile service tests pass 300 ms and 2 s here so that those runs end
        // quickly.
        options.requestTimeout = requestTimeout;
        options.downloadLimits.dialogueDeadline = std::chrono::seconds(10);
        update = std::make_unique<AutoUpdate>(env.context(), env.launcher(), nullptr, options);
        QObject::connect(update.get(), &AutoUpdate::browserHideRequested,
            [this](const QString& text) { hiddenBrowserLabels << text; });
        QObject::connect(update.get(), &AutoUpdate::panelShowRequested, [this] { ++panelShown; });
        // run returns at once and the work goes on in the event loop, so callers must wait with
        // qWaitFor or QTRY macros.
        update->run();
        return *update;
    }

    // Runs the update until its window offers OK: the end of every update
    // that is not cancelled.
    bool runToTheOffer(const QUrl& siteBase, std::chrono::milliseconds requestTimeout = std::chrono::seconds(10))
    {
        start(siteBase, requestTimeout);
        // OK becomes enabled at the end of success, refusal and unreachable paths alike, so this
        // wait of up to 30 s fits all of them.
        return QTest::qWaitFor([this] { return ok()->isEnabled(); }, 30000);
    }

    QString status() const { return update->window()->status(); }
    QPushButton* ok() const { return update->window()->okButton(); }
    QString programFile(const QString& name) const { return env.programFolder() + "/" + name; }

    // Everything in the program's folder but the activity log.
    QStringList programFolderEntries() const
    {
        QStringList entries = QDir(env.programFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        // The activity log is written into the program folder, so files matching Tolvane.*.log are
        // dropped. Sorting makes the comparisons independent of directory order.
        entries.removeIf([](const QString& name) { return name.startsWith("Tolvane.") && name.endsWith(".log"); });
        entries.sort();
        return entries;
    }

    // The maker's signed update: the updater and a new program that leaves
    // a mark when it starts.
    QStringList publishSignedUpdate()
    {
        // The updater is signed in the Legacy form and the program in the Prehashed form. Both
        // trusted comments name their own file and 0.5, and the URLs come in the order updater,
        // signature, program, signature.
        const QString updater = publisher.put("/a/aupdate.exe", readAll(TOLVANE_AUPDATE));
        const QString program = publisher.put("/b/tolvane-update.exe", newProgram());
        if (!TestSigner::sign(updater, TestSigner::Form::Legacy) || !TestSigner::sign(program))
            return {};
        return {publisher.url("/a/aupdate.exe"), publisher.url("/a/aupdate.exe.minisig"),
            publisher.url("/b/tolvane-update.exe"), publisher.url("/b/tolvane-update.exe.minisig")};
    }

    // The new program writes "started" into env.path("restarted"); the handover test waits for
    // that file to prove it was started.
    QByteArray newProgram() const { return "#!/bin/sh\necho started > '" + env.path("restarted").toUtf8() + "'\n"; }

    TestEnvironment env;
    UpdatePublisher publisher;
    QString standIn;
    QString encoder;
    std::unique_ptr<AutoUpdate> update;
    QStringList hiddenBrowserLabels;
    int panelShown = 0;
    int programEnded = 0;
    int runEnded = 0;
    bool runEndedFirst = false;
};
}

class AutoUpdateTest : public QObject {
    Q_OBJECT
private slots:
    void answersTheServersQuestion_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("fragment");
        // A "grg:tag:key" reply asks for setting key and is answered as "grg_tag=value". The key
        // is looked up in the Settings section only, so Left, which is saved under Windows, gives
        // notfound.
        QTest::newRow("setting") << "grg:abc:xCnt" << "grg_abc=7";
        QTest::newRow("missing setting") << "grg:abc:Missing" << "grg_abc=notfound";
        QTest::newRow("setting of another section") << "grg:abc:Left" << "grg_abc=notfound";
        QTest::newRow("short reply") << "grg:ab" << "grg_ab=notfound";
        // The tag is percent-encoded, so "&" becomes "%26".
        QTest::newRow("tag with query signs") << "grg:a&c:xCnt" << "grg_a%26c=7";
        // Other settings name the user's folders: they stay on the machine.
        QTest::newRow("another setting") << "grg:abc:Label" << "grg_abc=notfound";
        QTest::newRow("the encoder's path") << "grg:abc:svqbatchpath" << "grg_abc=notfound";
        QTest::newRow("the temporary folder") << "grg:abc:TempDirPath" << "grg_abc=notfound";
        // "res" answers with the screen size given to UpdateInfoAnswer, whatever text follows it.
        QTest::newRow("screen") << "res" << "res_1024x768";
        QTest::newRow("screen with more text") << "res:abc:xCnt" << "res_1024x768";
        // "exe" answers with the executable's name without its suffix: "/opt/brellis/tolvane.bin"
        // gives "tolvane".
        QTest::newRow("program name") << "exe" << "exe_tolvane";
        // Verbs are matched case-sensitively; an unknown verb, an upper-case verb and an empty
        // reply all give an empty fragment.
        QTest::newRow("letter case counts") << "GRG:abc:xCnt" << "";
        QTest::newRow("unknown") << "upd" << "";
        QTest::newRow("empty") << "" << "";
    }

    void answersTheServersQuestion()
    {
        QFETCH(QString, reply);
        QFETCH(QString, fragment);
        TestEnvironment env;
        env.settings().save("Settings", "xCnt", "7");
        env.settings().save("Windows", "Left", "120");
        env.settings().save("Settings", "Label", "a#b&c d");
        env.settings().save("Settings", "svqbatchpath", "/home/me/.wine/drive_c/SVQbatch.exe");
        env.settings().save("Settings", "TempDirPath", "/home/me/tmp");
        const UpdateInfoAnswer answer(env.context().settings(), "/opt/brellis/tolvane.bin", QSize(1024, 768));
        QCOMPARE(answer.fragmentFor(reply), fragment);
    }

    void splitsTheFileList_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QStringList>("files");
        // fileList splits on "\n" only, so a "\r" stays at the end of an entry. It stops at the
        // first empty line and keeps at most 20 entries.
        QTest::newRow("two lines") << "ftp://h/a/aupdate.exe\nftp://h/b/tolvane-update.exe"
                                   << QStringList{"ftp://h/a/aupdate.exe", "ftp://h/b/tolvane-update.exe"};
        QTest::newRow("final line end") << "ftp://h/a\n" << QStringList{"ftp://h/a"};
        QTest::newRow("empty line ends the list") << "ftp://h/a\n\nftp://h/b" << QStringList{"ftp://h/a"};
        QTest::newRow("carriage return kept") << "ftp://h/a\r\nftp://h/b" << QStringList{"ftp://h/a\r", "ftp://h/b"};
        QTest::newRow("nothing") << "" << QStringList{};
        QStringList many;
        for (int i = 1; i <= 25; ++i)
            many << QString("ftp://h/%1").arg(i);
        // Of 25 URLs, only the first 20 are kept.
        QTest::newRow("at most twenty") << many.join('\n') << many.mid(0, 20);
    }

    void splitsTheFileList()
    {
        QFETCH(QString, reply);
        QFETCH(QStringList, files);
        QCOMPARE(UpdateQuery::fileList(reply), files);
    }

    void secondRequestCarriesTheAnswer_data()
    {
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("fragment");
        QTest::newRow("program name") << "exe" << "exe_tolvane";
        QTest::newRow("screen") << "res" << "res_1024x768";
        QTest::newRow("setting") << "grg:abc:xCnt" << "grg_abc=7";
        QTest::newRow("missing setting") << "grg:abc:nothing" << "grg_abc=notfound";
        QTest::newRow("no question") << "" << "";
    }

    void secondRequestCarriesTheAnswer()
    {
        QFETCH(QString, question);
        QFETCH(QString, fragment);
        UpdateRun run;
        run.env.settings().save("Settings", "xCnt", "7");
        QVERIFY(run.publisher.start());
        // The update is offered with no files, so the run reaches the final check and ends on
        // kCannotRun.
        run.publisher.publish(question, {});
        QVERIFY(run.runToTheOffer(run.publisher.siteBase()));
        // lastUpdateFragment is what the site saw in the second request, the one that answers the
        // question.
        QCOMPARE(run.publisher.site().lastUpdateFragment(), fragment);
        // An empty list leads straight to the final check.
        QCOMPARE(run.status(), kCannotRun);
    }

    void installsASignedUpdateAndHandsOver()
    {
        UpdateRun run;
        QVERIFY(run.publisher.start());
        const QStringList urls = run.publishSignedUpdate();
        QVERIFY(!urls.isEmpty());
        run.publisher.publish("exe", urls);
        // The saved public key matches the test key, so the signatures made by publishSignedUpdate
        // verify.
        run.env.settings().save("Settings", "UpdatePublicKey", TestSigner::publicKey());
        // A stale tolvane-update.exe must be overwritten with the downloaded one.
        run.env.writeFile("program/tolvane-update.exe", "left over from an earlier attempt");
        // A file left in the update-download staging folder must not survive; the folder entry
        // check below shows the folder itself is gone.
        run.env.writeFile("program/update-download/unsigned.dll", "left over from an interrupted run");
        // Writing a log entry makes the log exist, so endRun sees it open and OK can be shown to
        // close it.
        run.env.context().log().writeLog("Starting Tolvane");

        QVERIFY(run.runToTheOffer(run.publisher.siteBase()));
        const AutoUpdate& update = *run.update;
        // The browser is hidden exactly once, with this label.
        QCOMPARE(run.hiddenBrowserLabels, QStringList{"Autoupdate in progress... please wait patiently!"});
        QCOMPARE(run.status(), kReady);
        QVERIFY(update.window()->isVisible());
        QVERIFY(run.ok()->isEnabled());
        QCOMPARE(readAll(run.programFile("tolvane-update.exe")), run.newProgram());
        QVERIFY(runnable(run.programFile("tolvane-update.exe")));
        QVERIFY(runnable(run.programFile("aupdate.exe")));
        // Only these four entries remain: no .minisig files, no staging folder and no
        // unsigned.dll.
        QCOMPARE(run.programFolderEntries(), (QStringList{"VQenc.exe", "aupdate.exe", "tolvane", "tolvane-update.exe"}));
        // Nothing is launched before OK is clicked.
        QVERIFY(run.env.launcher().started().isEmpty());

        // After OK, the log is closed, both paths are saved for the updater, the updater is
        // launched once, and the run and the program each end once, with the run ending before the
        // launch.
        run.ok()->click();
        QCOMPARE(run.status(), QString("Files downloaded... restarting now"));
        QVERIFY(!run.env.context().log().logExists());
        // AppPath holds the canonical path of the running program, while NewAppPath holds the
        // downloaded program in the program folder.
        QCOMPARE(run.env.settings().get("AutoUpdate", "AppPath"), QFileInfo(run.standIn).canonicalFilePath());
        QCOMPARE(run.env.settings().get("AutoUpdate", "NewAppPath"), run.programFile("tolvane-update.exe"));
        QCOMPARE(run.env.launcher().started().size(), 1);
        QCOMPARE(run.env.launcher().started()[0].program, run.programFile("aupdate.exe"));
        QCOMPARE(run.programEnded, 1);
        QCOMPARE(run.runEnded, 1);
        QVERIFY(run.runEndedFirst);
        QCOMPARE(run.panelShown, 0);

        // The downloaded updater does the rest, as it would after the end.
        QProcess updater;
        updater.start(run.programFile("aupdate.exe"));
        QVERIFY(updater.waitForFinished(20000));
        QCOMPARE(updater.exitCode(), 0);
        QCOMPARE(readAll(run.standIn), run.newProgram());
        QVERIFY(runnable(run.standIn));
        QVERIFY(!QFile::exists(run.programFile("tolvane-update.exe")));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(run.env.path("restarted")), 10000);
    }

    void installsASignedExtraFileBesideThePrograms()
    {
        UpdateRun run;
        QVERIFY(run.publisher.start());
        QStringList urls = run.publishSignedUpdate();
        QVERIFY(!urls.isEmpty());
        const QByteArray readme = "notes from the maker";
        // The extra file gets a Prehashed signature whose trusted comment names readme.txt and
        // 0.5.
        QVERIFY(TestSigner::sign(run.publisher.put("/c/readme.txt", readme)));
        urls << run.publisher.url("/c/readme.txt") << run.publisher.url("/c/readme.txt.minisig");
        run.publisher.publish("exe", urls);
        run.env.settings().save("Settings", "UpdatePublicKey", TestSigner::publicKey());

        QVERIFY(run.runToTheOffer(run.publisher.siteBase()));
        QCOMPARE(run.status(), kReady);
        QCOMPARE(readAll(run.programFile("readme.txt")), readme);
        // An extra file is installed beside the programs, and the user's encoder is left
        // untouched.
        QCOMPARE(readAll(run.encoder), kOldEncoder);
        QCOMPARE(readAll(run.programFile("tolvane-update.exe")), run.newProgram());
        QCOMPARE(run.programFolderEntries(),
            (QStringList{"VQenc.exe", "aupdate.exe", "readme.txt", "tolvane", "tolvane-update.exe"}));
    }

    // A value with "#" or "&" in it must not end the second request early:
    // the file list comes only for a request that still carries the version.
    void settingValuesAreEncodedIntoTheQuery()
    {
        UpdateRun run;
        QVERIFY(run.publisher.start());
        const QStringList urls = run.publishSignedUpdate();
        QVERIFY(!urls.isEmpty());
        run.publisher.publish("grg:abc:xCnt", urls);
        run.env.settings().save("Settings", "UpdatePublicKey", TestSigner::publicKey());
        // The value holds "#", "&", "=", a space and "%". The fragment the site records equals the
        // raw value, and the status reaching kReady shows that the request kept the version after
        // it.
        run.env.settings().save("Settings", "xCnt", "a#b&ver=9 c%");
        QVERIFY(run.runToTheOffer(run.publisher.siteBase()));
        QCOMPARE(run.publisher.site().lastUpdateFragment(), QString("grg_abc=a#b&ver=9 c%"));
        QCOMPARE(run.status(), kReady);
    }

    void refusesAnUpdateThatDoesNotVerify_data()
    {
        // Each row's setup runs after a valid signed update has been put on the server and before
        // the manifest is written. Every case must end on kCannotRun with the program folder
        // unchanged.
        QTest::addColumn<UpdateSetup>("setup");
        QTest::newRow("program changed after signing")
            << UpdateSetup([](UpdatePublisher& publisher, QStringList&, QString&) {
                   // Replacing the program after signing leaves a signature that no longer matches
                   // its bytes.
                   publisher.put("/b/tolvane-update.exe", "#!/bin/sh\necho not from the maker\n");
               });
        QTest::newRow("updater not listed") << UpdateSetup([](UpdatePublisher&, QStringList& urls, QString&) {
            // Both the updater and its signature drop out of the list.
            urls.removeIf([](const QString& url) { return url.contains("/aupdate.exe"); });
        });
        QTest::newRow("signature not listed") << UpdateSetup([](UpdatePublisher&, QStringList& urls, QString&) {
            // Only the new program's signature is removed; the program itself stays listed.
            urls.removeIf([](const QString& url) { return url.endsWith("tolvane-update.exe.minisig"); });
        });
        // An empty key is never saved, so UpdatePublicKey stays unset.
        QTest::newRow("signed with another key")
            << UpdateSetup([](UpdatePublisher&, QStringList&, QString& publicKey) { publicKey.clear(); });
        QTest::newRow("a download fails") << UpdateSetup([](UpdatePublisher& publisher, QStringList& urls, QString&) {
            // readme.txt was never put on the server, so its download fails.
            urls << publisher.url("/c/readme.txt");
        });
        // An empty list gives nothing to install.
        QTest::newRow("no files") << UpdateSetup([](UpdatePublisher&, QStringList& urls, QString&) { urls.clear(); });
        QTest::newRow("unsigned extra file") << UpdateSetup([](UpdatePublisher& publisher, QStringList& urls, QString&) {
            // The extra file has no signature in the list.
            publisher.put("/c/helper.so", "#!/bin/sh\necho not from the maker\n");
            urls << publisher.url("/c/helper.so");
        });
        QTest::newRow("extra file with another file's signature")
            << UpdateSetup([](UpdatePublisher& publisher, QStringList& urls, QString&) {
                   // The helper gets a valid signature, but one made for other.bin, whose trusted
                   // comment names other.bin.
                   publisher.put("/c/helper.so", "#!/bin/sh\necho not from the maker\n");
                   const QString other = publisher.put("/c/other.bin", "signed, but another file");
                   QVERIFY(TestSigner::sign(other));
                   publisher.put("/c/helper.so.minisig", readAll(other + ".minisig"));
                   urls << publisher.url("/c/helper.so") << publisher.url("/c/helper.so.minisig");
               });
        QTest::newRow("the user's encoder, signed by the maker")
            << UpdateSetup([](UpdatePublisher& publisher, QStringList& urls, QString&) {
                   // The encoder is signed correctly, yet the update must not replace the user's
                   // VQenc.exe; the check below shows the old bytes remain.
                   QVERIFY(TestSigner::sign(publisher.put("/c/VQenc.exe", "#!/bin/sh\necho new encoder\n")));
                   urls << publisher.url("/c/VQenc.exe") << publisher.url("/c/VQenc.exe.minisig");
               });
        QTest::newRow("the updater listed as the new program")
            << UpdateSetup([](UpdatePublisher& publisher, QStringList& urls, QString&) {
                   // The list is replaced by two files whose trusted comments both name
                   // aupdate.exe, so no file is signed as the new program.
                   urls = publishSignedAs(publisher, "/b/tolvane-update.exe", readAll(TOLVANE_AUPDATE),
                       TrustedComment::make("aupdate.exe", TestSigner::kUpdateVersion));
                   urls += publishSignedAs(publisher, "/a/aupdate.exe", readAll(TOLVANE_AUPDATE),
                       TrustedComment::make("aupdate.exe", TestSigner::kUpdateVersion));
               });
        QTest::newRow("the updater as the running program, the new one as the encoder")
            << UpdateSetup([](UpdatePublisher& publisher, QStringList& urls, QString&) {
                   // These are added to the valid update: a file named like the running program
                   // carrying the updater's comment, and VQenc.exe carrying the new program's
                   // comment.
                   urls += publishSignedAs(publisher, "/c/tolvane", readAll(TOLVANE_AUPDATE),
                       TrustedComment::make("aupdate.exe", TestSigner::kUpdateVersion));
                   urls += publishSignedAs(publisher, "/c/VQenc.exe", "#!/bin/sh\necho new program\n",
                       TrustedComment::make("tolvane-update.exe", TestSigner::kUpdateVersion));
               });
        QTest::newRow("a file of another version")
            << UpdateSetup([](UpdatePublisher& publisher, QStringList& urls, QString&) {
                   urls.removeIf([](const QString& url) { return url.contains("/aupdate.exe"); });
                   // The updater is swapped for one whose trusted comment names version 0.3.
                   urls += publishSignedAs(
                       publisher, "/a/aupdate.exe", readAll(TOLVANE_AUPDATE), TrustedComment::make("aupdate.exe", "0.3"));
               });
        QTest::newRow("an update no newer than the program")
            << UpdateSetup([](UpdatePublisher& publisher, QStringList& urls, QString&) {
                   // The list is replaced by an updater and a program whose trusted comments both
                   // name 0.4 instead of 0.5.
                   urls = publishSignedAs(publisher, "/a/aupdate.exe", readAll(TOLVANE_AUPDATE),
                       TrustedComment::make("aupdate.exe", "0.4"));
                   urls += publishSignedAs(publisher, "/b/tolvane-update.exe", "#!/bin/sh\necho old again\n",
                       TrustedComment::make("tolvane-update.exe", "0.4"));
               });
        QTest::newRow("a signature that names no file")
            << UpdateSetup([](UpdatePublisher& publisher, QStringList&, QString&) {
                   // The program is re-signed with a trusted comment that gives only a version,
                   // with no file name.
                   QVERIFY(TestSigner::signWithComment(
                       publisher.put("/b/tolvane-update.exe", "#!/bin/sh\necho new\n"), "version:0.5"));
               });
        QTest::newRow("unsigned file named like the running program")
            << UpdateSetup([](UpdatePublisher& publisher, QStringList& urls, QString&) {
                   // An unsigned file called tolvane is put first in the list.
                   publisher.put("/c/tolvane", "#!/bin/sh\necho not from the maker\n");
                   urls.prepend(publisher.url("/c/tolvane"));
               });
    }

    void refusesAnUpdateThatDoesNotVerify()
    {
        QFETCH(UpdateSetup, setup);
        UpdateRun run;
        QVERIFY(run.publisher.start());
        QStringList urls = run.publishSignedUpdate();
        QVERIFY(!urls.isEmpty());
        QString publicKey = TestSigner::publicKey();
        // setup may change the server's files, the URL list or the key, through the references it
        // is given.
        setup(run.publisher, urls, publicKey);
        run.publisher.publish("exe", urls);
        // A key cleared by setup leaves the setting unset rather than empty.
        if (!publicKey.isEmpty())
            run.env.settings().save("Settings", "UpdatePublicKey", publicKey);

        QVERIFY(run.runToTheOffer(run.publisher.siteBase()));
        const AutoUpdate& update = *run.update;
        QCOMPARE(run.status(), kCannotRun);
        QVERIFY(run.ok()->isEnabled());
        // Nothing downloaded reached the program's folder, and the staging folder is gone.
        QCOMPARE(run.programFolderEntries(), (QStringList{"VQenc.exe", "tolvane"}));
        QCOMPARE(readAll(run.encoder), kOldEncoder);

        run.ok()->click();
        QVERIFY(!update.window()->isVisible());
        QCOMPARE(run.panelShown, 1);
        QVERIFY(run.env.launcher().started().isEmpty());
        QCOMPARE(run.programEnded, 0);
        QCOMPARE(run.env.settings().get("AutoUpdate", "AppPath"), QString());
        QCOMPARE(readAll(run.standIn), QByteArray("#!/bin/sh\necho old program\n"));
        QVERIFY(lastLogLine(run.env).contains("Auto-update "));
    }

    void unreachableServiceEndsTheFlow_data()
    {
        QTest::addColumn<bool>("listening");
        QTest::newRow("nothing listens") << false;
        QTest::newRow("no answer in time") << true;
    }

    void unreachableServiceEndsTheFlow()
    {
        QFETCH(bool, listening);
        UpdateRun run;
        // The server listens but never answers. In the "nothing listens" row it is closed after
        // giving up its port, so connections are refused instead.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress("127.0.0.1")));
        const QUrl base(QString("http://127.0.0.1:%1").arg(silent.serverPort()));
        if (!listening)
            silent.close();

        // With a 300 ms request timeout, a silent server ends the run as unreachable within the
        // wait.
        QVERIFY(run.runToTheOffer(base, std::chrono::milliseconds(300)));
        const AutoUpdate& update = *run.update;
        QCOMPARE(run.status(), kUnreachable);
        QVERIFY(update.window()->isVisible());
        QVERIFY(run.ok()->isEnabled());
        run.ok()->click();
        QVERIFY(!update.window()->isVisible());
        QCOMPARE(run.panelShown, 1);
        QVERIFY(run.env.launcher().started().isEmpty());
    }

    void hostileServiceEndsWithinTheDeadline_data()
    {
        QTest::addColumn<HostileHttpServer::Mode>("mode");
        QTest::newRow("trickles") << HostileHttpServer::Mode::Trickle;
        QTest::newRow("floods") << HostileHttpServer::Mode::Flood;
    }

    void hostileServiceEndsWithinTheDeadline()
    {
        QFETCH(HostileHttpServer::Mode, mode);
        // The deadline is passed as the request timeout; the test allows one more second for the
        // run to end.
        constexpr std::chrono::milliseconds deadline{2000};
        UpdateRun run;
        HostileHttpServer server(mode);
        QVERIFY(server.listen());
        QElapsedTimer clock;
        clock.start();
        QVERIFY(run.runToTheOffer(server.baseUrl(), deadline));
        qInfo("ended after %lld ms, %lld body bytes sent: %s", clock.elapsed(), server.bodyBytesSent(),
            qPrintable(lastLogLine(run.env)));
        QVERIFY(clock.elapsed() < deadline.count() + 1000);
        QCOMPARE(run.status(), kUnreachable);
        QVERIFY(run.ok()->isEnabled());
        // Some body bytes were sent, so the run was ended by the deadline against an active server
        // and not by a failed connection.
        QVERIFY(server.bodyBytesSent() > 0);
    }

    void cancelEndsTheUpdateAtOnce_data()
    {
        QTest::addColumn<bool>("duringDownload");
        QTest::newRow("Cancel while a download stalls") << true;
        QTest::newRow("the program ends while the service trickles") << false;
    }

    // The update is cancelled while it waits for the network, as a click or
    // the main window's closing would; it ends there and then.
    void cancelEndsTheUpdateAtOnce()
    {
        QFETCH(bool, duringDownload);
        UpdateRun run;
        ScriptedFtpServer stalling;
        // PASV is answered with empty text, and this is where the download stalls in this test.
        stalling.replies["PASV"] = "";
        QVERIFY(stalling.listen());
        HostileHttpServer trickling(HostileHttpServer::Mode::Trickle);
        QVERIFY(trickling.listen());
        QVERIFY(run.publisher.start());
        // The offer lists one file on the stalling server and no signature; the run is cancelled
        // before that matters.
        run.publisher.publish("exe", {stalling.url("/b/tolvane-update.exe")});

        // During a download the real site sends the run to the stalling FTP server. Otherwise the
        // trickling service keeps the first request waiting.
        AutoUpdate& update = run.start(duringDownload ? run.publisher.siteBase() : trickling.baseUrl());
        QVERIFY(QTest::qWaitFor([&] {
            // Waiting until PASV is seen, or until more than two body bytes are sent, makes sure
            // the run is waiting on the network.
            return duringDownload ? stalling.commands().contains("PASV") : trickling.bodyBytesSent() > 2;
        }, 20000));
        const QString waitingStatus = duringDownload ? "Downloading file 1" : "Sending update command to server...";
        QCOMPARE(run.status(), waitingStatus);
        // The window is shown only once downloading begins; while the service request is pending
        // it stays hidden.
        QCOMPARE(update.window()->isVisible(), duringDownload);
        // A page asking again meanwhile does not start a second update.
        update.run();
        QCOMPARE(run.hiddenBrowserLabels.size(), 1);
        QCOMPARE(run.status(), waitingStatus);

        // Cancelling through the window's button and through cancel() must lead to the same end.
        if (duringDownload)
            update.window()->cancelButton()->click();
        else
            update.cancel();
        QVERIFY(!update.window()->isVisible());
        QCOMPARE(run.panelShown, 1);
        // The update-download staging folder is removed when the update is cancelled.
        QVERIFY(!QFile::exists(run.programFile("update-download")));
        // section("] ", 1) drops the bracketed prefix of the log line, leaving only the message.
        QCOMPARE(lastLogLine(run.env).section("] ", 1), QString("Auto-update cancelled"));

        // Whatever the servers still send changes nothing.
        QTest::qWait(500);
        QVERIFY(!update.window()->isVisible());
        // OK never becomes enabled after a cancel.
        QVERIFY(!run.ok()->isEnabled());
        QCOMPARE(run.status(), waitingStatus);
        QCOMPARE(run.panelShown, 1);
        QCOMPARE(run.programFolderEntries(), (QStringList{"VQenc.exe", "tolvane"}));
        QCOMPARE(lastLogLine(run.env).section("] ", 1), QString("Auto-update cancelled"));
        QVERIFY(run.env.launcher().started().isEmpty());
        QCOMPARE(run.programEnded, 0);
    }

    void updateWindowStaysOpenUntilTheEnd()
    {
        // The window refuses to close while the update runs; enableOk disables Cancel and then
        // allows closing.
        UpdateStatusWindow window(nullptr);
        QCOMPARE(window.objectName(), QString("frmUpdateStatus"));
        QCOMPARE(window.windowTitle(), QString("Downloading update files..."));
        QCOMPARE(window.okButton()->text(), QString("&OK"));
        window.show();
        // close() returns false and the window stays visible while OK is still disabled.
        QVERIFY(!window.close());
        QVERIFY(window.isVisible());
        QVERIFY(window.cancelButton()->isEnabled());
        window.enableOk();
        QVERIFY(!window.cancelButton()->isEnabled());
        QVERIFY(window.close());
    }
};

// QTEST_MAIN supplies the application object that the widgets and the event loop in these tests
// need.
QTEST_MAIN(AutoUpdateTest)
#include "tst_auto_update.moc"
