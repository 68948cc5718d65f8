#include "TestEnvironment.h"

#include "platform/DesktopNotice.h"
#include "queue/QueueCommands.h"
#include "shell/MainWindow.h"
#include "shell/RunPresenter.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
FileOutcome ended(FileOutcome::Kind kind)
{
    FileOutcome outcome;
    outcome.kind = kind;
    return outcome;
}

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// The desktop's notification service as far as Tolvane uses it: it keeps
// every notice it is asked for and answers with the notice's number.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Notice {
        QString app;
        uint replaces;
        QString summary;
        QString body;
        QStringList actions;
    };
    QList<Notice> notices;

public slots:
    uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary, const QString& body,
        const QStringList& actions, const QVariantMap& hints, int timeout)
    {
        Q_UNUSED(icon);
        Q_UNUSED(hints);
        Q_UNUSED(timeout);
        notices.append({app, replaces, summary, body, actions});
        return uint(41 + notices.size());
    }
};

// A session bus that listens in the folder and starts no services.
QByteArray busConfig(const QString& folder)
{
    return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig><type>session</type><listen>unix:dir="
        + folder.toUtf8()
        + "</listen><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
          "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
}

void focusElsewhere(QWidget& other)
{
    other.show();
    other.activateWindow();
    QTRY_VERIFY(other.isActiveWindow());
}

// A run over the list's rows as the engine reports it: every file's
// outcome, then the end.
void runOver(MainWindow& window, const QList<FileOutcome::Kind>& outcomes)
{
    for (int i = 0; i < outcomes.size(); ++i)
        window.runPresenter().fileFinished(i + 1, ended(outcomes[i]));
    window.runPresenter().runEnded();
}
}

// A private session bus for this test alone: a bus daemon of its own, with
// no services to start, whose address the whole process uses.
class RunEndNoticeTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(busFolder_.isValid());
        const QString config = busFolder_.filePath("bus.conf");
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(busConfig(busFolder_.path()));
        file.close();
        daemon_.start("dbus-daemon", {"--config-file=" + config, "--nofork", "--print-address"});
        QVERIFY(daemon_.waitForReadyRead(10000));
        const QByteArray address = daemon_.readLine().trimmed();
        QVERIFY(!address.isEmpty());
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        QVERIFY(QDBusConnection::sessionBus().isConnected());
        service_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(QString::fromUtf8(address), "fake"));
        QVERIFY(service_->isConnected());
    }

    void cleanupTestCase()
    {
        service_.reset();
        QDBusConnection::disconnectFromBus("fake");
        daemon_.kill();
        daemon_.waitForFinished();
    }

    void init()
    {
        QVERIFY(service_->registerObject(kPath, &fake_, QDBusConnection::ExportAllSlots));
        QVERIFY(service_->registerService(kService));
        fake_.notices.clear();
    }

    void cleanup()
    {
        service_->unregisterService(kService);
        service_->unregisterObject(kPath);
    }

    // Only the rows whose icon this run set count; a run that ends in front
    // of the user says nothing; clicking the notice brings the window back.
    void runEndingOutOfSightIsToldAndTheNoticeBringsTheWindowBack()
    {
        TestEnvironment env;
        env.seedNormalStart();
        auto window = env.startMainWindow();
        QStringList files;
        for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav", "e.wav"})
            files.append(env.writeFile(QString("music/") + name, "wave"));
        window->queueCommands().admitDropped(files);
        QWidget other;

        // An earlier run, watched: its green row is no news later.
        window->activateWindow();
        QTRY_VERIFY(window->isActiveWindow());
        runOver(*window, {FileOutcome::Kind::Converted});
        QTest::qWait(200);
        QVERIFY(fake_.notices.isEmpty());

        focusElsewhere(other);
        window->runPresenter().fileFinished(2, ended(FileOutcome::Kind::Converted));
        window->runPresenter().fileFinished(3, ended(FileOutcome::Kind::Failed));
        window->runPresenter().fileFinished(4, ended(FileOutcome::Kind::Converted));
        window->runPresenter().runEnded();
        QTRY_COMPARE(fake_.notices.size(), 1);
        QCOMPARE(fake_.notices[0].app, QString("Tolvane"));
        QCOMPARE(fake_.notices[0].summary, QString("Tolvane"));
        QCOMPARE(fake_.notices[0].body, QString("2 files converted, 1 failed"));
        QVERIFY(fake_.notices[0].actions.contains("default"));

        // Another notice's click, or another action, is not ours.
        click(7, "default");
        click(42, "other");
        QTest::qWait(200);
        QVERIFY(!window->isActiveWindow());
        click(42, "default");
        QTRY_VERIFY(window->isActiveWindow());

        // The next run's notice replaces this one.
        focusElsewhere(other);
        runOver(*window, {FileOutcome::Kind::Converted});
        QTRY_COMPARE(fake_.notices.size(), 2);
        QCOMPARE(fake_.notices[1].body, QString("1 file converted, 0 failed"));
        QCOMPARE(fake_.notices[1].replaces, 42u);
    }

    void withoutServiceOrBusNothingHappens()
    {
        cleanup();
        TestEnvironment env;
        env.seedNormalStart();
        auto window = env.startMainWindow();
        window->queueCommands().admitDropped({env.writeFile("music/a.wav", "wave")});
        QWidget other;
        focusElsewhere(other);
        runOver(*window, {FileOutcome::Kind::Failed});
        QTest::qWait(200);
        QVERIFY(!window->isActiveWindow());

        DesktopNotice nowhere(QDBusConnection(QStringLiteral("never connected")));
        QSignalSpy clicked(&nowhere, &DesktopNotice::clicked);
        nowhere.show("Tolvane", "1 file converted, 0 failed");
        QTest::qWait(100);
        QCOMPARE(clicked.size(), 0);
        QVERIFY(fake_.notices.isEmpty());
    }

private:
    void click(uint id, const QString& action)
    {
        QDBusMessage signal = QDBusMessage::createSignal(kPath, kService, "ActionInvoked");
        signal << id << action;
        QVERIFY(service_->send(signal));
    }

    QTemporaryDir busFolder_;
    QProcess daemon_;
    std::unique_ptr<QDBusConnection> service_;
    FakeNotifications fake_;
};

QTEST_MAIN(RunEndNoticeTest)
#include "tst_run_end_notice.moc"
