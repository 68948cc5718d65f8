#include "platform/EncoderProcess.h"
#include "platform/ProcessGroup.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {
QString commandOf(qint64 pid)
{
    QFile cmdline("/proc/" + QString::number(pid) + "/cmdline");
    return cmdline.open(QIODevice::ReadOnly) ? QString::fromUtf8(cmdline.readAll().split('\0').value(0)) : QString();
}

bool alive(qint64 pid)
{
    QFile stat("/proc/" + QString::number(pid) + "/stat");
    return stat.open(QIODevice::ReadOnly) && !stat.readAll().contains(") Z ");
}
}

class EncoderProcessTest : public QObject {
    Q_OBJECT
private slots:
    // The encoder starts a helper in its process group, under the name the
    // helper's program goes by.
    void killEndsWhatTheEncoderStarted_data()
    {
        QTest::addColumn<QString>("helperName");
        QTest::addColumn<bool>("spared");
        QTest::newRow("a program of its own") << "helper" << false;
        QTest::newRow("a Windows program it started through wine") << "Z:\\encoders\\helper.exe" << false;
        QTest::newRow("wine's own program setting the prefix up") << "C:\\windows\\system32\\wineboot.exe" << true;
    }

    void killEndsWhatTheEncoderStarted()
    {
        QFETCH(QString, helperName);
        QFETCH(bool, spared);
        QTemporaryDir dir;
        const QString helperFile = dir.filePath("helper.pid");
        EncoderProcess encoder;
        QVERIFY(encoder.start("/bin/bash",
            {"-c", "(exec -a \"$0\" sleep 300) & echo $! > \"$1\"; exec sleep 300", helperName, helperFile}, {}, false));
        QTRY_VERIFY(QFile(helperFile).size() > 0);
        QFile file(helperFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const qint64 helper = file.readAll().trimmed().toLongLong();
        QTRY_COMPARE(commandOf(helper), helperName);
        const qint64 group = encoder.processId();
        QCOMPARE(ProcessGroup(group).encoderProcesses().contains(helper), !spared);

        encoder.kill();
        QVERIFY(!encoder.isRunning());
        QTRY_COMPARE(alive(helper), spared);
        QCOMPARE(ProcessGroup(group).encoderProcesses(), QList<qint64>());
        if (spared)
            ::kill(pid_t(helper), SIGKILL);
    }
};

QTEST_MAIN(EncoderProcessTest)
#include "tst_encoder_process.moc"
