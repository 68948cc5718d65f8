#include "EngineFixture.h"
#include "TestFiles.h"

#include "core/AppContext.h"
#include "engine/BatchDriver.h"
#include "engine/FileConversion.h"
#include "shell/RunStatusWindow.h"
#include "queue/QueueList.h"
#include "queue/QueueModel.h"
#include "shell/MainWindow.h"
#include "shell/RunPresenter.h"

#include <QCryptographicHash>
#include <QDialog>
#include <QDir>
#include <QLocale>
#include <QMap>
#include <QTest>
#include <QTimer>

namespace {
QueueRow::Status statusOf(MainWindow& window, int row)
{
    return window.lvwFiles()->rows().row(row).status;
}

QStringList queueSources(EngineFixture& fixture, int pairs)
{
    const QStringList sources = fixture.makeSourcePairs(pairs);
    for (const QString& source : sources)
        fixture.queue(source);
    return sources;
}

// What a run of several files showed while it went.
struct Seen {
    int mostAtOnce = 0;
    int mostLines = 0;
    int lastOverall = 0;
    bool overallFell = false;
    bool timeLeft = false;
    bool rowPercent = false;
};

// Runs to the end, watching the progress window and the rows.
QString runWatching(EngineFixture& fixture, Seen& seen)
{
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        MainWindow& window = fixture.window();
        const QueueModel& listed = window.lvwFiles()->rows();
        int converting = 0;
        for (int row = 0; row < listed.rowCount(); ++row)
            converting += QStringList{"", "Converted", "Failed", "Skipped", "Cancelled"}.contains(listed.row(row).state) ? 0 : 1;
        seen.mostAtOnce = std::max(seen.mostAtOnce, converting);
        if (const RunStatusWindow* status = window.runPresenter().runStatusWindow()) {
            seen.mostLines = std::max(seen.mostLines, status->fileLines());
            seen.overallFell = seen.overallFell || status->overallPercent() < seen.lastOverall;
            seen.lastOverall = status->overallPercent();
            seen.timeLeft = seen.timeLeft || status->timeLeftText().startsWith("About ");
        }
        const QueueModel& rows = window.lvwFiles()->rows();
        for (int row = 0; row < rows.rowCount(); ++row)
            seen.rowPercent = seen.rowPercent || rows.data(rows.index(row, 0), Qt::DisplayRole).toString().endsWith(" %)");
    });
    watch.start(10);
    return fixture.runToEnd(120000);
}
}

class ParallelRunTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void severalFilesAtOnce_data()
    {
        EngineFixture::addEncoderRows();
    }

    // Files start in list order and convert side by side; every VQF is
    // whole, every source keeps its bytes, nothing is left over, and the
    // message window lists the files in list order.
    void severalFilesAtOnce()
    {
        QFETCH(bool, soundVq);
        EngineFixture fixture(soundVq ? EngineFixture::Encoder::SoundVq : EngineFixture::Encoder::Ntt);
        fixture.env().settings().save("Settings", "ConcurrentFiles", "4");
        fixture.env().variables().set("TOLVANE_TEST_ENCODER_STEP_MS", "60");
        const QStringList sources = queueSources(fixture, 3);
        const QMap<QString, QByteArray> before = EngineFixture::contentsOf(sources);
        fixture.startRun();
        Seen seen;
        const QString messages = runWatching(fixture, seen);

        // Side by side, with a line for each in the progress window, a bar
        // for the whole run that only grows, the time left, and each row's
        // own percentage.
        QVERIFY2(seen.mostAtOnce >= 2, qPrintable(QString::number(seen.mostAtOnce)));
        QVERIFY(seen.mostLines >= 2);
        QVERIFY(!seen.overallFell);
        QVERIFY(seen.timeLeft);
        QVERIFY(seen.rowPercent);
        QVERIFY(!fixture.window().runPresenter().runStatusWindow());
        QStringList expected;
        qsizetype at = 0;
        for (int row = 0; row < sources.size(); ++row) {
            QCOMPARE(statusOf(fixture.window(), row), QueueRow::Status::Green);
            const QString line = "File '" + sources[row] + "' successfully converted to VQF";
            const qsizetype found = messages.indexOf(line, at);
            QVERIFY2(found >= 0, qPrintable("out of order: " + line + "\n" + messages));
            at = found;
            const QString name = QFileInfo(sources[row]).fileName();
            expected << name << name.left(name.lastIndexOf('.')) + ".vqf";
        }
        QCOMPARE(EngineFixture::contentsOf(sources), before);
        expected.sort();
        QCOMPARE(EngineFixture::entriesIn(fixture.env().path("music")), expected);
        QCOMPARE(EngineFixture::entriesIn(fixture.env().path("tmp")), QStringList());
        QCOMPARE(fixture.env().dialogs().unexpectedCount(), 0);
    }

    // A list of one file is a run of one file at a time, whatever the number
    // of places: the classic progress window shows it, not the run window.
    void oneFileShowsTheClassicWindow()
    {
        EngineFixture fixture(EngineFixture::Encoder::Ntt);
        fixture.env().settings().save("Settings", "ConcurrentFiles", "4");
        EngineFixture::setEncoderMode("hang");
        fixture.queue(fixture.makeWav("music/song.wav"));
        fixture.startRun();
        QVERIFY(fixture.waitForEncoder());
        const RunPresenter& presenter = fixture.window().runPresenter();
        QVERIFY(presenter.statusWindow());
        QVERIFY(!presenter.runStatusWindow());
        fixture.window().batchDriver().cancel();
        fixture.runToEnd();
    }

    // After a kill, the next start ends every running encoder and removes
    // every temporary file of every entry.
    void killedWhileSeveralConvert()
    {
        EngineFixture fixture(EngineFixture::Encoder::Ntt);
        fixture.env().settings().save("Settings", "ConcurrentFiles", "3");
        EngineFixture::setEncoderMode("hang");
        const QStringList sources = queueSources(fixture, 2);
        const QMap<QString, QByteArray> before = EngineFixture::contentsOf(sources);
        fixture.startRun();
        QVERIFY(QTest::qWaitFor([&] { return fixture.encoderProcesses().size() == 3; }, 20000));
        fixture.env().dialogs().answerMessage(QMessageBox::Ok);
        fixture.env().dialogs().answerDialog([](QDialog&) { return int(QDialog::Accepted); });
        fixture.crashAndRestart();
        QVERIFY(fixture.logText().contains("Ended the encoder that a run which ended uncleanly left running"));
        QCOMPARE(EngineFixture::contentsOf(sources), before);
        QStringList expected;
        for (const QString& source : sources)
            expected << QFileInfo(source).fileName();
        expected.sort();
        QCOMPARE(EngineFixture::entriesIn(fixture.env().path("music")), expected);
    }
};

QTEST_MAIN(ParallelRunTest)
#include "tst_parallel_run.moc"
