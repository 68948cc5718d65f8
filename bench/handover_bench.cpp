// Hand-over speed: how long a second start takes to give its paths to the
// running Tolvane. The bench stands in for the running one (it holds the
// instance lock of the program's folder and listens on its channel) and
// times, for lists of 1, 100 and 10000 paths:
//   - the channel alone: connect, send, answer, from another thread;
//   - a real second start of PROGRAM, from its start until it has ended,
//     and until the paths arrived here.
//
//   handover_bench PROGRAM
//
// PROGRAM's folder must be writable (it is its log folder) and no Tolvane
// may run from it.

#include "platform/InstanceClient.h"
#include "platform/InstanceLock.h"
#include "platform/InstanceServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <future>

namespace {
constexpr int kRounds = 5;

QStringList pathsOf(int count)
{
    QStringList paths;
    for (int i = 0; i < count; ++i)
        paths.append(QStringLiteral("/home/user/Music/Some Artist/Some Album/%1 - A Title of a Song.mp3").arg(i, 5, 10, QLatin1Char('0')));
    return paths;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs the event loop until the server has received one message.
void waitForMessage(int& received, int expected)
{
    while (received < expected)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}
}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: handover_bench PROGRAM\n");
        return 2;
    }
    const QString program = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const QString folder = QFileInfo(program).canonicalPath();
    InstanceLock lock(folder);
    if (!lock.tryLock()) {
        std::fprintf(stderr, "a Tolvane runs from %s\n", qPrintable(folder));
        return 1;
    }
    InstanceServer server;
    const QString name = InstanceServer::nameFor(folder);
    if (!server.listen(name)) {
        std::fprintf(stderr, "cannot listen on %s\n", qPrintable(name));
        return 1;
    }
    int received = 0;
    int lastCount = 0;
    QObject::connect(&server, &InstanceServer::received, [&](const QStringList& paths) {
        ++received;
        lastCount = int(paths.size());
    });

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("TOLVANE_SITE_URL"), QStringLiteral("http://127.0.0.1:9"));

    std::printf("%8s %14s %18s %18s\n", "paths", "channel ms", "start-to-end ms", "start-to-list ms");
    for (int count : {1, 100, 10000}) {
        const QStringList paths = pathsOf(count);
        QList<double> channel;
        QList<double> ended;
        QList<double> arrived;
        for (int round = 0; round < kRounds; ++round) {
            QElapsedTimer clock;
            clock.start();
            auto sent = std::async(std::launch::async, [&] { return InstanceClient::handOver(name, paths, 10000); });
            waitForMessage(received, received + 1);
            if (!sent.get() || lastCount != count)
                return 1;
            channel.append(clock.nsecsElapsed() / 1e6);

            QProcess second;
            second.setProcessEnvironment(environment);
            const int before = received;
            clock.restart();
            second.start(program, paths);
            waitForMessage(received, before + 1);
            arrived.append(clock.nsecsElapsed() / 1e6);
            while (second.state() != QProcess::NotRunning)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
            ended.append(clock.nsecsElapsed() / 1e6);
            if (second.exitCode() != 0 || lastCount != count)
                return 1;
        }
        std::printf("%8d %14.2f %18.1f %18.1f\n", count, median(channel), median(ended), median(arrived));
    }
    return 0;
}
