// Admission speed: scans a folder through the real admission path (probe,
// row, status line), compares it with a bare TagLib read of the same files,
// and times removing every row at once.
//
//   admission_bench FOLDER [--rows]
//
// --rows prints each admitted row as its path and seven values,
// tab-separated, on standard output; the figures then go to standard error.

#include "core/AppContext.h"
#include "platform/DesktopDialogs.h"
#include "platform/Paths.h"
#include "platform/RegularFile.h"
#include "platform/SettingsStore.h"
#include "queue/DirectoryScan.h"
#include "queue/FileQueue.h"
#include "queue/QueueList.h"
#include "queue/QueueModel.h"

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextStream>

#include <taglib/id3v2framefactory.h>
#include <taglib/mpegfile.h>
#include <taglib/mpegproperties.h>
#include <taglib/tag.h>
#include <taglib/tfilestream.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {
constexpr int kRounds = 5;

// Wall time and the process's CPU time; on a shared machine the CPU time
// says more about the code, the wall time about what a user waits.
struct Timing {
    double wall = 0;
    double cpu = 0;

    static double cpuNow()
    {
        timespec now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return double(now.tv_sec) + now.tv_nsec / 1e9;
    }

    template <typename Work>
    static Timing of(Work work)
    {
        QElapsedTimer wall;
        wall.start();
        const double cpuStart = cpuNow();
        work();
        return {wall.nsecsElapsed() / 1e9, cpuNow() - cpuStart};
    }

    void keepBest(const Timing& other, bool first)
    {
        wall = first ? other.wall : std::min(wall, other.wall);
        cpu = first ? other.cpu : std::min(cpu, other.cpu);
    }
};

// What a tag reader does at least: open read-only, audio properties, the
// tag texts.
qint64 bareTagLibRead(const QStringList& paths)
{
    qint64 checksum = 0;
    for (const QString& path : paths) {
        TagLib::FileStream stream(QFile::encodeName(path).constData(), true);
        TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), true, TagLib::AudioProperties::Fast);
        if (const TagLib::MPEG::Properties* properties = file.audioProperties())
            checksum += properties->bitrate();
        if (const TagLib::Tag* tag = file.tag())
            checksum += tag->title().size() + tag->artist().size() + tag->comment().size() + tag->year();
    }
    return checksum;
}

// Reads every file once so that neither timed pass starts on a cold cache.
// The listing also names links to pipes and devices: only regular files are
// read, or a link to /dev/zero would fill the memory.
void warmUp(const QString& folder)
{
    QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file;
        if (RegularFile::open(file, files.next(), QIODevice::ReadOnly))
            file.readAll();
    }
}

QStringList rowPaths(const QueueModel& rows)
{
    QStringList paths;
    paths.reserve(rows.rowCount());
    for (int i = 0; i < rows.rowCount(); ++i)
        paths.append(rows.row(i).path);
    return paths;
}

void printRows(QTextStream& out, const QueueModel& rows)
{
    for (int i = 0; i < rows.rowCount(); ++i) {
        const QueueRow& row = rows.row(i);
        out << row.path;
        for (const QString& value : row.values)
            out << '\t' << value;
        out << '\n';
    }
    out.flush();
}

void printRate(QTextStream& out, const char* what, qsizetype count, const Timing& timing)
{
    out << what << ": " << timing.wall << " s wall (" << count / timing.wall << " files/s), " << timing.cpu
        << " s CPU (" << count / timing.cpu << " files/s)\n";
}
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QStringList folders = QStringList(args).filter(QRegularExpression(QStringLiteral("^(?!--)")));
    if (folders.size() != 1) {
        std::fprintf(stderr, "usage: admission_bench FOLDER [--rows]\n");
        return 2;
    }
    const bool printEachRow = args.contains(QStringLiteral("--rows"));
    QTextStream rowsOut(stdout);
    QTextStream out(printEachRow ? stderr : stdout);

    // A settings file of its own, so the user's settings stay untouched;
    // the SoundVQ encoder fills all seven values.
    QTemporaryDir scratch;
    SettingsStore settings(scratch.filePath(QStringLiteral("Tolvane.ini")));
    AppContext context(Paths(scratch.filePath(QStringLiteral("program")), scratch.filePath(QStringLiteral("data")),
                           scratch.filePath(QStringLiteral("wine"))),
        settings);
    context.settings().set<Setting::UseEncoder>(EncoderKind::SoundVq);
    context.useEncoder = EncoderKind::SoundVq;

    // The list and the status line as the main window holds them.
    QMainWindow window;
    auto* list = new QueueList(&window);
    window.setCentralWidget(list);
    auto* status = new QLabel(&window);
    window.statusBar()->addWidget(status, 1);
    window.resize(1000, 600);
    window.show();
    DesktopDialogs dialogs;
    FileQueue queue(context, *list, dialogs, &window);
    queue.createColumns(EncoderKind::SoundVq);
    queue.setStatusListener([&] { status->setText(queue.statusText()); });
    DirectoryScan scan(context, queue, dialogs, &window);

    warmUp(folders.first());
    // Each pass runs a few times on the shared machine; the best counts.
    Timing admission;
    Timing tagLib;
    Timing removal;
    int admitted = 0;
    for (int round = 0; round < kRounds; ++round) {
        const bool first = round == 0;
        const Timing admitRound = Timing::of([&] {
            scan.addDirectory(folders.first(), 1);
            app.processEvents();
        });
        admitted = list->count();
        const QStringList paths = rowPaths(list->rows());
        qint64 checksum = 0;
        const Timing tagLibRound = Timing::of([&] { checksum = bareTagLibRead(paths); });
        if (printEachRow && first)
            printRows(rowsOut, list->rows());
        const Timing removalRound = Timing::of([&] {
            list->selectAll();
            queue.removeRows(list->selectedPositions());
            app.processEvents();
        });
        out << "round " << round + 1 << ": admission " << admitRound.wall << " s, bare TagLib " << tagLibRound.wall
            << " s, removal " << removalRound.wall << " s; " << admitted << " admitted, TagLib checksum " << checksum
            << ", then " << list->count() << " rows, status \"" << status->text() << "\"\n";
        admission.keepBest(admitRound, first);
        tagLib.keepBest(tagLibRound, first);
        removal.keepBest(removalRound, first);
    }

    out << "best of " << kRounds << " rounds, " << admitted << " files:\n";
    printRate(out, "admission (scan, probe, rows, status line)", admitted, admission);
    printRate(out, "bare TagLib read", admitted, tagLib);
    out << "admission / bare TagLib: " << admission.wall / tagLib.wall << " wall, " << admission.cpu / tagLib.cpu
        << " CPU\n";
    out << "removing all " << admitted << " selected rows: " << removal.wall << " s wall, " << removal.cpu
        << " s CPU\n";
    return 0;
}
