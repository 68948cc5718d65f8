// The test encoders built as 32-bit Windows programs, run by the program
// through wine on a display of the test's own, in a wine prefix the test
// creates: the first encode sets the prefix up, later ones reuse it.

#include "EngineFixture.h"
#include "ScopedEnvironment.h"
#include "TestFiles.h"
#include "XServer.h"

#include "engine/BatchDriver.h"
#include "engine/EncoderProgress.h"
#include "engine/JobFormats.h"
#include "shell/StatusWindow.h"
#include "platform/EncoderProcess.h"
#include "platform/ProcessGroup.h"
#include "platform/VqfReader.h"
#include "platform/WindowTitles.h"
#include "queue/QueueList.h"
#include "queue/QueueModel.h"
#include "shell/MainWindow.h"
#include "shell/RunPresenter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QProcess>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <optional>

namespace {
// A folder name with what command lines and scripts trip over.
const QString kFolder = QString::fromUtf8("Café & Bar #1 it's");
// Runs in a prefix that wine still has to set up take their time.
constexpr int kFirstRunTimeoutMs = 240000;

QueueRow::Status statusOf(MainWindow& window, int row)
{
    return window.lvwFiles()->rows().row(row).status;
}

// Hidden ones too: the run's temporary files and folders are hidden.
QStringList leftoverFiles(const QString& folder, const QStringList& expected)
{
    QStringList extra = QDir(folder).entryList(QDir::Files | QDir::Hidden)
        + QDir(folder).entryList({".*"}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : expected)
        extra.removeAll(name);
    return extra;
}

// The tags as stored, byte for byte: the Windows encoders write them in
// Windows-1252, which ffprobe hands on unchanged when told not to check it.
QMap<QString, QByteArray> rawTags(const QString& path)
{
    QProcess ffprobe;
    ffprobe.start("ffprobe", {"-v", "error", "-show_entries", "format_tags", "-of", "default=nw=1:sv=ignore", path});
    ffprobe.waitForFinished(30000);
    QMap<QString, QByteArray> tags;
    for (const QByteArray& line : ffprobe.readAllStandardOutput().split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (line.startsWith("TAG:") && equals > 0)
            tags.insert(QString::fromLatin1(line.mid(4, equals - 4)), line.mid(equals + 1));
    }
    return tags;
}

// Every process whose command line names the program, wine's loader included.
QList<qint64> processesRunning(const QString& program)
{
    const QByteArray windowsPath = EncoderProcess::toWinePath(program).toUtf8();
    QList<qint64> found;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile cmdline("/proc/" + entry + "/cmdline");
        if (entry.toLongLong() > 0 && cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(windowsPath)) {
            QFile stat("/proc/" + entry + "/stat");
            if (stat.open(QIODevice::ReadOnly) && !stat.readAll().contains(") Z "))
                found.append(entry.toLongLong());
        }
    }
    return found;
}

int runWineServer(const QStringList& arguments)
{
    return QProcess::execute(QStandardPaths::findExecutable("wineserver"), arguments);
}

// An engine fixture with the Windows encoders. Wine keeps its server's socket
// under the temporary folder, so the fixture's own temporary folder would
// give every fixture a server of its own that outlives it; all keep the one
// of the test program instead.
class WineRun {
public:
    explicit WineRun(EngineFixture::Encoder encoder) : tmpdir_(qgetenv("TMPDIR")), fixture_(encoder)
    {
        fixture_.installWindowsEncoders();
        qputenv("TMPDIR", tmpdir_);
    }
    EngineFixture& fixture() { return fixture_; }

private:
    const QByteArray tmpdir_;
    EngineFixture fixture_;
};
}

class WineEncodersTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable("wine").isEmpty() || EngineFixture::windowsEncoderFolder().isEmpty())
            QSKIP("needs wine and the test encoders built as Windows programs");
        server_ = std::make_unique<XServer>();
        if (server_->display().isEmpty())
            QSKIP("no Xvfb to show the Windows encoder's window on");
        QVERIFY(home_.isValid());
        QVERIFY(QDir(home_.path()).mkpath("tmp"));
        environment_.emplace();
        environment_->set("DISPLAY", server_->display());
        environment_->set("HOME", home_.path().toUtf8());
        environment_->set("TMPDIR", home_.filePath("tmp").toUtf8());
        environment_->set("WINEPREFIX", home_.filePath("wine prefix").toUtf8());
    }

    void cleanupTestCase()
    {
        // Wine's server writes the prefix's registry as it ends; it must be
        // gone before the prefix is removed.
        if (environment_) {
            runWineServer({"-k"});
            runWineServer({"-w"});
        }
        environment_.reset();
        server_.reset();
    }

    void init()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // The first row runs in the fresh prefix: wine sets it up on the way,
    // without a dialog that would wait for the user.
    void convertsThroughWine_data()
    {
        EngineFixture::addEncoderRows();
    }

    void convertsThroughWine()
    {
        QFETCH(bool, soundVq);
        WineRun run(soundVq ? EngineFixture::Encoder::SoundVq : EngineFixture::Encoder::Ntt);
        EngineFixture& fixture = run.fixture();
        const QString wav = fixture.makeWav(kFolder + QString::fromUtf8("/chanson d'été.wav"));
        const QString mp3 = fixture.makeMp3(kFolder + "/tune & more #1.mp3",
            {"-b", "160", "--tt", "Tune Title", "--ta", "Tune Artist", "--tc", "Tune Comment"});
        const QByteArray wavBytes = readAll(wav);
        const QByteArray mp3Bytes = readAll(mp3);
        fixture.queue(wav);
        fixture.queue(mp3);
        const QString title = QString::fromUtf8("Café \"Noir\" l'été");
        const QString artist = QString::fromUtf8("Zoë & Ümit");
        QueueModel& rows = fixture.window().lvwFiles()->rows();
        rows.setValue(0, QueueRow::Field::Title, title);
        if (soundVq)
            rows.setValue(0, QueueRow::Field::Artist, artist);

        QElapsedTimer clock;
        clock.start();
        fixture.startRun();
        const QString messages = fixture.runToEnd(kFirstRunTimeoutMs);
        qInfo("two files through wine in %lld ms", clock.elapsed());

        QVERIFY2(!fixture.window().batchDriver().running(), qPrintable(fixture.logText()));
        QCOMPARE(statusOf(fixture.window(), 0), QueueRow::Status::Green);
        QCOMPARE(statusOf(fixture.window(), 1), QueueRow::Status::Green);
        QCOMPARE(readAll(wav), wavBytes);
        QCOMPARE(readAll(mp3), mp3Bytes);
        const QString folder = fixture.env().path(kFolder);
        QCOMPARE(leftoverFiles(folder, {QString::fromUtf8("chanson d'été.wav"), "tune & more #1.mp3",
                                           QString::fromUtf8("chanson d'été.vqf"), "tune & more #1.vqf"}),
            QStringList());
        QVERIFY2(messages.contains("File '" + wav + "' successfully converted to VQF"), qPrintable(messages));

        const auto stored = [soundVq](const QString& text) {
            return JobFormats::toWindows1252(soundVq ? JobFormats::scriptValue(text) : text);
        };
        const auto wavTags = rawTags(folder + QString::fromUtf8("/chanson d'été.vqf"));
        QCOMPARE(wavTags.value("title"), stored(title));
        const auto mp3Tags = rawTags(folder + "/tune & more #1.vqf");
        QCOMPARE(mp3Tags.value("title"), QByteArray("Tune Title"));
        if (soundVq) {
            QCOMPARE(wavTags.value("author"), stored(artist));
            QCOMPARE(mp3Tags.value("comment"), QByteArray("Tolvaned - Tune Comment"));
        } else {
            QCOMPARE(mp3Tags.value("comment"), QByteArray("Tolvaned  Tune Comment"));
        }
        // What the encoder was handed: the NTT command line, the SoundVQ script.
        const QByteArray handed = readAll(fixture.encoderLog() + (soundVq ? ".script" : ""));
        const QString windowsFolder = EncoderProcess::toWinePath(folder);
        QVERIFY2(handed.contains(JobFormats::toWindows1252(windowsFolder)), handed.constData());
        QCOMPARE(fixture.env().dialogs().unexpectedCount(), 0);
    }

    // The encoder's own window, not wine's hidden helper window of the same
    // process, gives the status window its percentage. A cancel then ends
    // the Windows program within the tick.
    void soundVqProgressAndCancelThroughWine()
    {
        WineRun run(EngineFixture::Encoder::SoundVq);
        EngineFixture& fixture = run.fixture();
        qputenv("TOLVANE_TEST_ENCODER_STEP_MS", "500");
        const QString wav = fixture.makeWav(kFolder + "/song.wav");
        const QByteArray wavBytes = readAll(wav);
        fixture.queue(wav);
        fixture.startRun();
        BatchDriver& driver = fixture.window().batchDriver();
        QVERIFY(fixture.waitForEncoder());
        const qint64 encoder = fixture.encoderPid();
        QTRY_VERIFY_WITH_TIMEOUT(EncoderProgress::percentFromTitle(WindowTitles::titleOfProcess(encoder)) >= 20, 30000);
        // Hold the encoder still so that its title cannot move on meanwhile;
        // the whole group, as wine may run the program in a child.
        ::killpg(pid_t(encoder), SIGSTOP);
        const int percent = EncoderProgress::percentFromTitle(WindowTitles::titleOfProcess(encoder));
        StatusWindow& status = *fixture.window().runPresenter().statusWindow();
        QTRY_COMPARE(status.lblStatusText->text(), QString::number(percent) + "% complete...");
        QCOMPARE(status.pgbProgress->value(), percent);
        QVERIFY2(percent >= 20 && percent <= 90, qPrintable(status.lblStatusText->text()));

        fixture.window().batchDriver().cancel();
        fixture.env().dialogs().answerDialog([](QDialog&) { return int(QDialog::Accepted); });
        QTRY_VERIFY(!driver.running());
        QCOMPARE(processesRunning(fixture.env().path("svq/SVQbatch.exe")), QList<qint64>());
        QCOMPARE(fixture.env().dialogs().unexpectedCount(), 0);
        QCOMPARE(ProcessGroup(encoder).encoderProcesses(), QList<qint64>());
        QVERIFY(!fixture.window().batchDriver().running());
        QCOMPARE(statusOf(fixture.window(), 0), QueueRow::Status::Red);
        QCOMPARE(readAll(wav), wavBytes);
        QCOMPARE(leftoverFiles(fixture.env().path(kFolder), {"song.wav"}), QStringList());
    }

    // Cancel and closing the main window both end the Windows program
    // itself, and the stripped WAV comes back byte for byte.
    void stoppingAnNttEncodeThroughWine_data()
    {
        QTest::addColumn<bool>("closeWindow");
        QTest::newRow("cancel") << false;
        QTest::newRow("closing the main window") << true;
    }

    void stoppingAnNttEncodeThroughWine()
    {
        QFETCH(bool, closeWindow);
        WineRun run(EngineFixture::Encoder::Ntt);
        EngineFixture& fixture = run.fixture();
        const QString wav = fixture.makeWav(kFolder + QString::fromUtf8("/été.wav"));
        const QByteArray wavBytes = readAll(wav);
        fixture.queue(wav);
        EngineFixture::setEncoderMode("hang");
        fixture.startRun();
        BatchDriver& driver = fixture.window().batchDriver();
        const QString encoderPath = fixture.env().programFolder() + "/VQenc.exe";
        // Past wine's start: the Windows program has written its invocation.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(fixture.encoderLog()), 30000);
        QVERIFY(!processesRunning(encoderPath).isEmpty());
        const qint64 encoder = fixture.encoderPid();
        QVERIFY(encoder > 0);

        if (closeWindow) {
            fixture.env().dialogs().answerMessage(QMessageBox::Yes);
            fixture.window().close();
        } else {
            fixture.window().batchDriver().cancel();
            fixture.env().dialogs().answerDialog([](QDialog&) { return int(QDialog::Accepted); });
            QTRY_VERIFY(!driver.running());
        }
        QCOMPARE(processesRunning(encoderPath), QList<qint64>());
        QCOMPARE(ProcessGroup(encoder).encoderProcesses(), QList<qint64>());
        QCOMPARE(readAll(wav), wavBytes);
        QCOMPARE(leftoverFiles(fixture.env().path(kFolder), {QString::fromUtf8("été.wav")}), QStringList());
        QCOMPARE(fixture.env().dialogs().unexpectedCount(), 0);
    }

    // A Windows encoder that dies of an unhandled exception ends its entry;
    // wine's crash debugger does not keep it waiting for the user.
    void crashingEncoderEndsItsEntry()
    {
        WineRun run(EngineFixture::Encoder::Ntt);
        EngineFixture& fixture = run.fixture();
        // Long enough that the half it writes is not within the check's
        // tolerance: the exit code of a crash through wine proves nothing.
        const QString wav = fixture.makeWav(kFolder + "/crash.wav", 3000);
        const QByteArray wavBytes = readAll(wav);
        fixture.queue(wav);
        EngineFixture::setEncoderMode("crash");
        fixture.startRun();
        fixture.runToEnd(60000);
        QVERIFY2(!fixture.window().batchDriver().running(), qPrintable(fixture.logText()));
        QCOMPARE(processesRunning(fixture.env().programFolder() + "/VQenc.exe"), QList<qint64>());
        QCOMPARE(readAll(wav), wavBytes);
        QVERIFY(!QFile::exists(fixture.env().path(kFolder + "/crash.raw")));
        QCOMPARE(statusOf(fixture.window(), 0), QueueRow::Status::Red);
        QVERIFY(!QFile::exists(fixture.env().path(kFolder + "/crash.vqf")));
    }

    // Through wine too the VQF decides, never the exit code: a whole one
    // with code 3 is kept, a third of the stream with code 0 is not.
    void theVqfDecidesNotTheExitCode()
    {
        WineRun run(EngineFixture::Encoder::Ntt);
        EngineFixture& fixture = run.fixture();
        const QString whole = fixture.makeWav(kFolder + "/whole.wav", 3000);
        const QString cut = fixture.makeWav(kFolder + "/cut.wav", 3000);
        fixture.queue(whole);
        fixture.queue(cut);
        QueueModel& rows = fixture.window().lvwFiles()->rows();
        rows.setValue(0, QueueRow::Field::Title, "mode:exit3");
        rows.setValue(1, QueueRow::Field::Title, "mode:truncated");
        fixture.startRun();
        const QString messages = fixture.runToEnd(kFirstRunTimeoutMs);
        QCOMPARE(statusOf(fixture.window(), 0), QueueRow::Status::Green);
        QCOMPARE(statusOf(fixture.window(), 1), QueueRow::Status::Red);
        QVERIFY(fixture.logText().contains("Encoder ended with exit code 3; its VQF passed the check"));
        QVERIFY2(messages.contains("'cut.vqf' holds 1.0 s of the 3.0 s of 'cut.wav'"), qPrintable(messages));
        QCOMPARE(leftoverFiles(fixture.env().path(kFolder), {"whole.wav", "whole.vqf", "cut.wav"}), QStringList());
    }

    // Several Windows encoders at once share one wine server: the first
    // starts alone, so that wine sets up what a first start needs once.
    void severalWindowsEncodersAtOnce()
    {
        WineRun run(EngineFixture::Encoder::Ntt);
        EngineFixture& fixture = run.fixture();
        fixture.env().settings().save("Settings", "ConcurrentFiles", "3");
        QStringList sources;
        for (int i = 0; i < 3; ++i) {
            sources << fixture.makeWav(kFolder + QString("/part %1.wav").arg(i), 1000);
            fixture.queue(sources.last());
        }
        fixture.startRun();
        const QString messages = fixture.runToEnd(kFirstRunTimeoutMs);
        for (int row = 0; row < sources.size(); ++row)
            QVERIFY2(statusOf(fixture.window(), row) == QueueRow::Status::Green, qPrintable(messages));
        QCOMPARE(leftoverFiles(fixture.env().path(kFolder), {"part 0.wav", "part 1.wav", "part 2.wav", "part 0.vqf",
                     "part 1.vqf", "part 2.vqf"}),
            QStringList());
    }

    void namesWindowsCannotHoldThroughWine_data()
    {
        QTest::addColumn<bool>("soundVq");
        QTest::addColumn<QString>("relative");
        for (const bool soundVq : {false, true}) {
            const char* encoder = soundVq ? "SoundVQ" : "NTT";
            QTest::addRow("%s, beyond Windows-1252 and a quote", encoder) << soundVq << QString::fromUtf8("日本語 \"テスト\".wav");
            for (const char* device : {"CON", "nul", "aux", "com1"})
                QTest::addRow("%s, %s.wav", encoder, device) << soundVq << QString(device) + ".wav";
            QTest::addRow("%s, a folder ending in a dot", encoder) << soundVq << "album./take.wav";
            QTest::addRow("%s, a folder ending in a blank", encoder) << soundVq << "album /take.wav";
        }
    }

    // Names Windows forbids, opens as devices or cuts short: the encoder
    // reads and writes under names of the job's own, and the VQF of the
    // source's length lands beside it under the real name. The folder that
    // Windows would read for one whose name it cuts short stays as it was.
    void namesWindowsCannotHoldThroughWine()
    {
        QFETCH(bool, soundVq);
        QFETCH(QString, relative);
        WineRun run(soundVq ? EngineFixture::Encoder::SoundVq : EngineFixture::Encoder::Ntt);
        EngineFixture& fixture = run.fixture();
        const QString twin = fixture.makeWav(kFolder + "/album/take.wav", 3000);
        const QByteArray twinBytes = readAll(twin);
        const QString wav = fixture.makeWav(kFolder + "/" + relative, 1000);
        const QByteArray wavBytes = readAll(wav);
        fixture.queue(wav);
        fixture.startRun();
        fixture.runToEnd(kFirstRunTimeoutMs);

        QVERIFY2(!fixture.window().batchDriver().running(), qPrintable(fixture.logText()));
        QCOMPARE(statusOf(fixture.window(), 0), QueueRow::Status::Green);
        QCOMPARE(readAll(wav), wavBytes);
        const QFileInfo source(wav);
        const QString vqf = source.completeBaseName() + ".vqf";
        QCOMPARE(leftoverFiles(source.path(), {source.fileName(), vqf}), QStringList());
        const std::optional<VqfReader> written = VqfReader::read(source.path() + "/" + vqf);
        QVERIFY(written && qAbs(written->seconds() - 1.0) < 0.1);
        QCOMPARE(readAll(twin), twinBytes);
        QCOMPARE(leftoverFiles(fixture.env().path(kFolder + "/album"), {"take.wav"}), QStringList());
    }

private:
    std::unique_ptr<XServer> server_;
    QTemporaryDir home_;
    std::optional<ScopedEnvironment> environment_;
};

QTEST_MAIN(WineEncodersTest)
#include "tst_wine_encoders.moc"
