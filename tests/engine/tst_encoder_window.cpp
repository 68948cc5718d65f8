#include "EngineFixture.h"

#include "engine/BatchDriver.h"
#include "engine/EncoderLauncher.h"
#include "engine/EncoderProgress.h"
#include "engine/StatusWindow.h"
#include "platform/DialogSeam.h"
#include "platform/WindowTitles.h"
#include "shell/MainWindow.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTest>

#include <csignal>

namespace {
// An X server of the test's own on a display number it picks itself.
class XServer {
public:
    XServer()
    {
        const QString program = QStandardPaths::findExecutable("Xvfb");
        if (program.isEmpty())
            return;
        server_.start(program, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "320x240x24"});
        QByteArray number;
        QElapsedTimer clock;
        clock.start();
        while (!number.endsWith('\n') && server_.state() != QProcess::NotRunning && clock.elapsed() < 15000) {
            server_.waitForReadyRead(100);
            number += server_.readAllStandardOutput();
        }
        if (number.endsWith('\n'))
            display_ = ":" + number.trimmed();
    }
    ~XServer()
    {
        server_.kill();
        server_.waitForFinished(5000);
    }

    QByteArray display() const { return display_; }

private:
    QProcess server_;
    QByteArray display_;
};

// DISPLAY for this test process and the encoders it starts, put back afterwards.
class DisplayVariable {
public:
    explicit DisplayVariable(const QByteArray& value) : saved_(qgetenv("DISPLAY")), wasSet_(qEnvironmentVariableIsSet("DISPLAY"))
    {
        value.isEmpty() ? qunsetenv("DISPLAY") : qputenv("DISPLAY", value);
    }
    ~DisplayVariable() { wasSet_ ? qputenv("DISPLAY", saved_) : qunsetenv("DISPLAY"); }

private:
    QByteArray saved_;
    bool wasSet_;
};
}

class EncoderWindowTest : public QObject {
    Q_OBJECT
private slots:
    void percentFromTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("percent");

        QTest::newRow("two digits") << "SoundVQ batch - song.wav (42%)" << 42;
        QTest::newRow("one digit after '('") << "SoundVQ batch - song.wav (7%)" << 7;
        QTest::newRow("100 reads as its last two digits") << "SoundVQ batch - song.wav (100%)" << 0;
        QTest::newRow("1234 reads as 34") << "at 1234%" << 34;
        QTest::newRow("only the first '%' counts") << "(42%) then (7%)" << 42;
        QTest::newRow("digit after a blank") << "Encoding 5%" << 5;
        QTest::newRow("blank and digit after '('") << "( 5%)" << 5;
        QTest::newRow("two digits at the very start") << "12% done" << 12;
        QTest::newRow("no percent sign") << "SoundVQ batch - song.wav" << 0;
        QTest::newRow("empty title") << "" << 0;
        QTest::newRow("'%' first") << "% done (42%)" << 0;
        QTest::newRow("'%' second") << "5% done" << 0;
        QTest::newRow("nothing between '(' and '%'") << "(%)" << 0;
        QTest::newRow("letters before '%'") << "(ab%)" << 0;
        QTest::newRow("a letter after '('") << "(x%)" << 0;
        QTest::newRow("negative") << "(-5%)" << 0;
        QTest::newRow("'%' as the 127th character") << QString(124, 'a') + "42%" << 42;
        QTest::newRow("'%' beyond the 127 characters the buffer holds") << QString(125, 'a') + "42%" << 0;
    }

    void percentFromTitle()
    {
        QFETCH(QString, title);
        QFETCH(int, percent);
        QCOMPARE(EncoderProgress::percentFromTitle(title), percent);
    }

    void noDisplayNoTitle()
    {
        const DisplayVariable none({});
        QProcess sleeper;
        sleeper.start("sleep", {"5"});
        QVERIFY(sleeper.waitForStarted());
        QCOMPARE(WindowTitles::titleOfProcess(sleeper.processId()), QString());
        sleeper.kill();
        sleeper.waitForFinished();
    }

    // The SoundVQ test encoder's real X11 window: the title is found through
    // the encoder's process and its percentage reaches the status window.
    void progressFromTheEncoderWindow()
    {
        const XServer server;
        if (server.display().isEmpty())
            QSKIP("no Xvfb to show the encoder's window on");
        const DisplayVariable display(server.display());
        EngineFixture fixture(EngineFixture::Encoder::SoundVq);
        qputenv("TOLVANE_TEST_ENCODER_STEP_MS", "300");
        QDir().mkpath(fixture.env().path("tmp"));
        fixture.context().tempFolder = fixture.env().path("tmp");
        fixture.queue(fixture.makeWav("music/song.wav"));

        QProcess windowless;
        windowless.start("sleep", {"5"});
        QVERIFY(windowless.waitForStarted());
        QCOMPARE(WindowTitles::titleOfProcess(windowless.processId()), QString());
        windowless.kill();
        windowless.waitForFinished();

        fixture.startRun();
        BatchDriver& driver = fixture.window().batchDriver();
        QVERIFY(driver.launcher().isRunning());
        const qint64 encoder = driver.launcher().EncoderTaskId();
        QString title;
        QTRY_VERIFY_WITH_TIMEOUT(
            EncoderProgress::percentFromTitle(title = WindowTitles::titleOfProcess(encoder)) >= 20, 10000);
        // Hold the encoder still so that its title cannot move on meanwhile.
        ::kill(pid_t(encoder), SIGSTOP);
        title = WindowTitles::titleOfProcess(encoder);
        const int percent = EncoderProgress::percentFromTitle(title);
        QCOMPARE(title, "SoundVQ batch - song.wav (" + QString::number(percent) + "%)");
        QVERIFY2(percent >= 20 && percent <= 90, qPrintable(title));

        driver.tmrEncodingTick();
        StatusWindow& status = fixture.window().statusWindow();
        QCOMPARE(status.lblStatusText->text(), QString::number(percent) + "% complete...");
        QCOMPARE(status.pgbProgress->value(), percent);
        QVERIFY(status.pgbProgress->isVisible());

        fixture.context().cancelRequested = true;
        fixture.runToEnd();
        QVERIFY(!driver.launcher().isRunning());
        QCOMPARE(WindowTitles::titleOfProcess(encoder), QString());
        QVERIFY(!QFile::exists(fixture.env().path("music/song.vqf")));
        QCOMPARE(DialogSeam::unexpectedCount(), 0);
    }
};

QTEST_MAIN(EncoderWindowTest)
#include "tst_encoder_window.moc"
