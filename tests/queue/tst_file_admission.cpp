/*
 * Tests which files the queue admits and how it reports them: the per-row values and size texts,
 * refusal reasons, the status bar total and the row limit. Each case builds files through a
 * TestEnvironment and admits them through FileQueue, DirectoryScan or the add-files command of a
 * QueueWindow, with scripted answers queued ahead of any dialog that should appear. Refusals are
 * read from the NotAdded label and its tooltip, while limit refusals show up as message boxes and
 * lines in the pending messages. Other cases check column layout and its saved widths, path
 * elision, and locale-dependent size formatting.
 */
#include "Mp3Fixture.h"
#include "QueueWindow.h"
#include "TestEnvironment.h"
#include "Unprivileged.h"

#include "queue/DirectoryScan.h"
#include "queue/FileQueue.h"
#include "queue/PathElision.h"
#include "queue/QueueList.h"
#include "queue/QueueModel.h"
#include "shell/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTest>

#include <sys/stat.h>

namespace {
// The text every limit message box must carry.
const QString kLimitMessage = QStringLiteral("You may only encode 10000 files at a time!");

// Small files hold real bytes; large ones are sparse so the tests stay cheap.
QString makeFile(TestEnvironment& env, const QString& relative, qint64 bytes)
{
    // Writes at most 4096 bytes, so the buffer stays small and the int cast cannot overflow.
    const QString path = env.writeFile(relative, QByteArray(int(qMin<qint64>(bytes, 4096)), 'x'));
    // Extends the file to its full size without writing the rest.
    QFile(path).resize(bytes);
    return path;
}

// One row's values in Field order, with Count serving as the end of the enumeration.
QStringList allValues(QueueWindow& window, int row)
{
    QStringList values;
    for (int field = 0; field < int(QueueRow::Field::Count); ++field)
        values.append(window.value(row, QueueRow::Field(field)));
    return values;
}
}

class FileAdmissionTest : public QObject {
    Q_OBJECT
private slots:
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void admission_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QStringList>("values"); // empty: refused
        QTest::addColumn<QString>("why");        // of a refused file
        const QString notAudio = "is not an MP3 or WAV file";

        // Expected row values: type, bit rate, size text, then four empty fields; WAV rows show
        // "---" for the bit rate.
        const auto wav = [](const QString& size) { return QStringList{"WAV", "---", size, "", "", "", ""}; };
        const auto mp3 = [](const QString& size) { return QStringList{"MP3", "128", size, "", "", "", ""}; };
        QTest::newRow("wav") << "plain.wav" << "file" << qint64(100) << wav("0KB") << QString();
        QTest::newRow("upper-case WAV") << "LOUD.WAV" << "file" << qint64(100) << wav("0KB") << QString();
        QTest::newRow("mixed-case Mp3") << "song.Mp3" << "audio" << qint64(2048) << mp3("2KB") << QString();
        // Accepted although there is no dot: the test expects only the last three characters of
        // the name to be matched, regardless of case.
        QTest::newRow("mp3 without dot") << "songmp3" << "audio" << qint64(2048) << mp3("2KB") << QString();
        // Filler bytes under an MP3 name are refused, so MP3 names get a content check that WAV
        // names do not, as takeWAV's acceptance shows.
        QTest::newRow("text named mp3") << "notes.mp3" << "file" << qint64(2048) << QStringList() << notAudio;
        QTest::newRow("wav without dot") << "takeWAV" << "file" << qint64(2048) << wav("2KB") << QString();
        QTest::newRow("mp2") << "old.mp2" << "file" << qint64(100) << QStringList() << notAudio;
        QTest::newRow("wave") << "long.wave" << "file" << qint64(100) << QStringList() << notAudio;
        QTest::newRow("wav then more") << "a.wav.txt" << "file" << qint64(100) << QStringList() << notAudio;
        // The trailing blank means the name no longer ends in an accepted type.
        QTest::newRow("trailing blank") << "blank.wav " << "file" << qint64(100) << QStringList() << notAudio;
        QTest::newRow("zero bytes") << "empty.wav" << "file" << qint64(0) << QStringList() << QString("is empty");
        QTest::newRow("missing") << "gone.wav" << "missing" << qint64(0) << QStringList() << QString("does not exist");
        // A folder with an audio name is refused as not audio, not as missing or empty.
        QTest::newRow("folder") << "folder.wav" << "folder" << qint64(0) << QStringList() << notAudio;
        QTest::newRow("unreadable wav") << "locked.wav" << "unreadable" << qint64(2048) << QStringList()
                                      << QString("cannot be read");
        QTest::newRow("unreadable mp3") << "locked.mp3" << "unreadable" << qint64(2048) << QStringList()
                                      << QString("cannot be read");
        // A FIFO and a link to a device are refused as not audio, even under audio names.
        QTest::newRow("pipe") << "pipe.wav" << "pipe" << qint64(0) << QStringList() << notAudio;
        QTest::newRow("link to a device") << "zero.mp3" << "device" << qint64(0) << QStringList() << notAudio;
        // Accepted through the link, and listed under the link's own path.
        QTest::newRow("link to a file") << "linked.wav" << "link" << qint64(2048) << wav("2KB") << QString();
        // Sizes round to the nearest kilobyte: 511 bytes is 0.499 KB and shows 0KB, while 512
        // bytes is 0.5 KB and shows 1KB.
        QTest::newRow("511 bytes") << "511.wav" << "file" << qint64(511) << wav("0KB") << QString();
        QTest::newRow("512 bytes round up") << "512.wav" << "file" << qint64(512) << wav("1KB") << QString();
        QTest::newRow("half a megabyte") << "half.wav" << "file" << qint64(524288) << wav("512KB") << QString();
        // 1048575 bytes is just under 1024 KB, so it stays in KB and rounds to 1024KB.
        QTest::newRow("1048575 bytes") << "under.wav" << "file" << qint64(1048575) << wav("1024KB") << QString();
        // Exactly 1 MB keeps the decimal separator with no digits after it.
        QTest::newRow("1048576 bytes") << "one.wav" << "file" << qint64(1048576) << wav("1.MB") << QString();
        QTest::newRow("1572864 bytes") << "oneandahalf.wav" << "file" << qint64(1572864) << wav("1.5MB") << QString();
        // 5000000 bytes is 4882.8 KB, and 4882.8 / 1024 is 4.768 MB, which shows as 4.77MB.
        QTest::newRow("5000000 bytes") << "five.wav" << "file" << qint64(5000000) << wav("4.77MB") << QString();
    }

    void admission()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(qint64, bytes);
        QFETCH(QStringList, values);
        TestEnvironment env;
        QueueWindow window(env, 1);
        QString path = env.path("in/" + name);
        // Builds the kind of entry the row names; "missing" creates nothing, so the path stays
        // absent.
        if (kind == "file" || kind == "unreadable")
            makeFile(env, "in/" + name, bytes);
        else if (kind == "audio")
            env.writeFile("in/" + name, Mp3Fixture::frames(bytes));
        else if (kind == "folder")
            QDir().mkpath(path);
        else if (kind == "pipe")
            QVERIFY(QDir().mkpath(env.path("in")) && mkfifo(QFile::encodeName(path).constData(), 0644) == 0);
        else if (kind == "device")
            QVERIFY(QDir().mkpath(env.path("in")) && QFile::link("/dev/zero", path));
        else if (kind == "link")
            QVERIFY(QDir().mkpath(env.path("in")) && QFile::link(makeFile(env, "target/data", bytes), path));

        if (kind == "unreadable") {
            // Strips every permission from the file; the folders above keep traverse rights for
            // all but lose read for group and others.
            QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
            for (const QString& folder : {env.root(), env.path("in")})
                QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup
                        | QFile::ExeOther);
            // Run without privileges so that the missing permissions actually stop the read.
            withoutPrivileges([&] { window.main().fileQueue().addFileToQueue(path); });
        } else {
            window.main().fileQueue().addFileToQueue(path);
        }

        const auto* notAdded = window.main().findChild<QLabel*>("NotAdded");
        // An empty values list marks a refused file: nothing is listed, the total stays zero and
        // the label explains why.
        if (values.isEmpty()) {
            QCOMPARE(window.list().count(), 0);
            QCOMPARE(window.main().statusText(), QString("Ready!"));
            QCOMPARE(env.context().queuedKilobytes, 0.0f);
            QFETCH(QString, why);
            // The label uses the bare file name, while its tooltip uses the full path.
            QCOMPARE(notAdded->text(), "1 file not added: " + name + " " + why);
            QCOMPARE(notAdded->toolTip(), path + " " + why);
        } else {
            QCOMPARE(notAdded->text(), QString());
            QCOMPARE(window.paths(), QStringList{path});
            QCOMPARE(allValues(window, 0), values);
            // A newly admitted row starts with Grey status and an icon in its first cell.
            QCOMPARE(window.list().rows().row(0).status, QueueRow::Status::Grey);
            QCOMPARE(window.cell(0, 0), path);
            QVERIFY(!window.list().rows().data(window.list().rows().index(0, 0), Qt::DecorationRole).isNull());
            // The total is the exact size in kilobytes, without rounding: 2048 bytes adds 2.0.
            QCOMPARE(env.context().queuedKilobytes, float(bytes / 1024.0));
            QVERIFY(window.main().statusText().endsWith(" in 1 files"));
        }
        // Neither a refusal nor an admission here may open a dialog.
        QVERIFY(env.dialogs().shown().isEmpty());
    }

    // Files with an audio name among fifty that hold no audio: the status
    // bar names them once, without a box, and the next admission's line
    // takes its place. A file already listed is no refusal.
    void aFolderScanNamesWhatItPassesOver()
    {
        TestEnvironment env;
        QueueWindow window(env, 0);
        // Forty-seven WAVs, zero-padded so the names sort in number order.
        for (int i = 0; i < 47; ++i)
            makeFile(env, QString("in/song%1.wav").arg(i, 2, 10, QLatin1Char('0')), 100);
        // The three refusals: text under an MP3 name, an empty WAV, and text under an MP3 name in
        // a subfolder.
        const QStringList refused = {env.writeFile("in/a notes.mp3", "text"), env.writeFile("in/b.wav", ""),
            env.writeFile("in/disc 2/c.mp3", "text")};
        // Has no audio name, so it is passed over without being reported.
        env.writeFile("in/cover.jpg", "jpeg");
        // Already listed before the scan, so the scan adds 46 more and does not count this one as
        // refused.
        window.main().fileQueue().addFileToQueue(env.path("in/song00.wav"));
        window.main().directoryScan().addDirectory(env.path("in"), 1);

        QCOMPARE(window.list().count(), 47);
        const auto* notAdded = window.main().findChild<QLabel*>("NotAdded");
        // The label gives the count and the first refusal, then an ellipsis.
        QCOMPARE(notAdded->text(), QString("3 files not added: a notes.mp3 is not an MP3 or WAV file, …"));
        // The tooltip lists every refusal, one per line, with the folder's own files ahead of the
        // subfolder's.
        QCOMPARE(notAdded->toolTip(),
            QStringList({refused[0] + " is not an MP3 or WAV file", refused[1] + " is empty",
                            refused[2] + " is not an MP3 or WAV file"})
                .join('\n'));
        QVERIFY(window.main().statusText().endsWith(" in 47 files"));
        QVERIFY(env.dialogs().shown().isEmpty());

        // The next admission clears both the label and its tooltip.
        window.main().fileQueue().addFileToQueue(makeFile(env, "more/d.wav", 100));
        QCOMPARE(notAdded->text(), QString());
        QCOMPARE(notAdded->toolTip(), QString());
    }

    void theSamePathIsListedOnce()
    {
        TestEnvironment env;
        QueueWindow window(env, 0);
        const QString path = makeFile(env, "in/a.wav", 2048);
        window.main().fileQueue().addFileToQueue(path);
        window.main().fileQueue().addFileToQueue(path);
        QCOMPARE(window.paths(), QStringList{path});
        // Admitting the same path again adds neither a row nor kilobytes.
        QCOMPARE(env.context().queuedKilobytes, 2.0f);
        QCOMPARE(window.main().statusText(), QString("Queued: 2KB in 1 files"));
    }

    // A folder of 10003 files fills the list and is refused once, with the
    // count of the files left out in the message window; at the limit only
    // the extension and duplicate tests still come first, and every further
    // admission (the file dialog's choice, a lone file) says so once.
    void theRowLimitRefusesFurtherFilesOncePerAdmission()
    {
        TestEnvironment env;
        QueueWindow window(env, 0);
        QDir().mkpath(env.path("many"));
        // Three more than the limit, named f00000 to f10002.
        for (int i = 0; i < FileQueue::kMaxRows + 3; ++i)
            makeFile(env, QString("many/f%1.wav").arg(i, 5, 10, QLatin1Char('0')), 1);
        // A scripted answer for the one limit message the scan should raise.
        env.dialogs().answerMessage(QMessageBox::Ok);

        window.main().directoryScan().addDirectory(env.path("many"), 0);
        QCOMPARE(window.list().count(), FileQueue::kMaxRows);
        // The first kMaxRows files in name order are listed, and the rest are refused together.
        QCOMPARE(window.paths().last(), env.path("many/f09999.wav"));
        QCOMPARE(env.dialogs().shown().size(), 1);
        // The log entry gives the number left out, here 3.
        QVERIFY2(env.context().messages().pendingMessages().endsWith(
                     ") 3 files were not added to the list: it holds at most 10000 files.\r\n"),
            qPrintable(env.context().messages().pendingMessages()));

        env.dialogs().answerFiles(QStringList{makeFile(env, "other/a.wav", 10), makeFile(env, "other/b.wav", 10)});
        env.dialogs().answerMessage(QMessageBox::Ok);
        window.main().cmdAddFiles()->click();
        // The count grows by two: the file dialog itself plus one limit message for both chosen
        // files.
        QCOMPARE(env.dialogs().shown().size(), 3);
        QVERIFY(env.context().messages().pendingMessages().endsWith(") 2 files were not added to the list: it holds at most 10000 files.\r\n"));

        FileQueue& queue = window.main().fileQueue();
        // Neither a duplicate nor an .mp2 raises a message at the limit: those tests run before
        // the limit check.
        queue.addFileToQueue(env.path("many/f00000.wav"));
        queue.addFileToQueue(makeFile(env, "other/old.mp2", 10));
        QCOMPARE(env.dialogs().shown().size(), 3);
        env.dialogs().answerMessage(QMessageBox::Ok);
        env.dialogs().answerMessage(QMessageBox::Ok);
        // A missing file and an empty one each raise the limit message, because here the limit
        // check comes first.
        queue.addFileToQueue(env.path("other/missing.wav"));
        queue.addFileToQueue(makeFile(env, "other/empty.mp3", 0));
        QCOMPARE(env.dialogs().shown().size(), 5);
        QVERIFY(env.context().messages().pendingMessages().endsWith(") 1 file was not added to the list: it holds at most 10000 files.\r\n"));
        QCOMPARE(window.list().count(), FileQueue::kMaxRows);
        // Ten thousand one-byte files make 10000 bytes, or 9.77 KB, which rounds to 10KB.
        QCOMPARE(window.main().statusText(), QString("Queued: 10KB in 10000 files"));
        // Every message box raised in this test must be the limit message with the caption the
        // test expects.
        for (const ScriptedDialogs::Shown& shown : env.dialogs().shown()) {
            if (shown.kind == QString("message")) {
                QCOMPARE(shown.caption, QString("Tolvane"));
                QCOMPARE(shown.text, kLimitMessage);
            }
        }
        QCOMPARE(env.dialogs().unexpectedCount(), 0);
    }

    // Names in deep folders stay readable: elided in the middle, with the
    // window's extra width; the widths the user gives the columns last.
    void fileNamesGetTheRoomAndColumnWidthsLast()
    {
        TestEnvironment env;
        {
            QueueWindow window(env, 1);
            QueueList& list = window.list();
            QCOMPARE(list.textElideMode(), Qt::ElideMiddle);
            const int listWidth = list.width();
            const int name = list.header()->sectionSize(0);
            const int type = list.header()->sectionSize(1);
            window.main().resize(window.main().width() + 200, window.main().height());
            QTRY_COMPARE(list.width(), listWidth + 200);
            // All 200 extra pixels go to the file-name column, and the other columns keep their
            // widths.
            QCOMPARE(list.header()->sectionSize(0), name + 200);
            QCOMPARE(list.header()->sectionSize(1), type);
            // A width set by hand in section 4, the Title column for encoder 1.
            list.header()->resizeSection(4, 321);
            window.main().close();
        }
        QueueWindow again(env, 1);
        QCOMPARE(again.list().header()->sectionSize(4), 321);
        // Saved as the section width times 15.
        QCOMPARE(env.settings().get("Windows", "ColumnTitleWidth"), QString::number(321 * 15));
    }

    void pathsKeepTheirFileName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("characters");
        QTest::addColumn<QString>("kept");
        // A deep folder chain whose length alone exceeds forty characters.
        const QString deep = "/home/user/Music/Harbour Lights/Songs From the Keeper's Cottage (Deluxe Edition)/Disc 2/";
        QTest::newRow("fits") << "/music/a.mp3" << 40 << "/music/a.mp3";
        QTest::newRow("folders give way") << deep + "01 Morning Tide.mp3" << 40 << "/01 Morning Tide.mp3";
        // A name that is too long even on its own keeps at least its end.
        QTest::newRow("a name too long by itself") << "/m/" + QString(80, 'x') + ".mp3" << 40 << "x.mp3";
    }

    // A deep path shortened to the column keeps its whole file name and
    // the start of its folders.
    void pathsKeepTheirFileName()
    {
        QFETCH(QString, path);
        QFETCH(int, characters);
        QFETCH(QString, kept);
        const QFontMetrics metrics(QApplication::font());
        // The room for the given number of characters, measured as that many 'n's in the
        // application font.
        const int width = metrics.horizontalAdvance(QString(characters, 'n'));
        const QString shown = PathElision::elide(path, metrics, width);
        QVERIFY2(metrics.horizontalAdvance(shown) <= width, qPrintable(shown));
        QVERIFY2(shown.endsWith(kept), qPrintable(shown));
        // Besides keeping the end, the elided path must fit the width and start with the path's
        // first two characters.
        QVERIFY2(shown.startsWith(path.left(2)), qPrintable(shown));
    }

    void statusText_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QList<qint64>>("sizes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty list") << "en_US" << QList<qint64>{} << "Ready!";
        QTest::newRow("kilobytes add up") << "en_US" << QList<qint64>{2048, 3072} << "Queued: 5KB in 2 files";
        // 100 bytes rounds down to 0KB, but the file still counts.
        QTest::newRow("under a kilobyte") << "en_US" << QList<qint64>{100} << "Queued: 0KB in 1 files";
        // 1048064 bytes is 1023.5 KB; it is still below 1024 KB before rounding, so it stays KB
        // and shows 1024KB.
        QTest::newRow("1023.5 KB stays KB") << "en_US" << QList<qint64>{1048064} << "Queued: 1024KB in 1 files";
        QTest::newRow("1536 KB") << "en_US" << QList<qint64>{1572864} << "Queued: 1.5MB in 1 files";
        // Two 1 MB files make exactly 2048 KB, which shows as 2.MB with an empty fraction.
        QTest::newRow("exactly 2048 KB") << "en_US" << QList<qint64>{1048576, 1048576} << "Queued: 2.MB in 2 files";
        QTest::newRow("gigabyte") << "en_US" << QList<qint64>{1073741824} << "Queued: 1.GB in 1 files";
        QTest::newRow("gigabyte and a half") << "en_US" << QList<qint64>{1073741824, 536870912}
                                             << "Queued: 1.5GB in 2 files";
        // The same 1536 KB as above, with a comma as the decimal separator.
        QTest::newRow("German separator") << "de_DE" << QList<qint64>{1572864} << "Queued: 1,5MB in 1 files";
    }

    void statusText()
    {
        QFETCH(QString, locale);
        QFETCH(QList<qint64>, sizes);
        QFETCH(QString, expected);
        // Set before the window exists; init resets it to English for the next test.
        QLocale::setDefault(QLocale(locale));
        TestEnvironment env;
        QueueWindow window(env, 0);
        for (qsizetype i = 0; i < sizes.size(); ++i)
            window.main().fileQueue().addFileToQueue(makeFile(env, QString("in/%1.wav").arg(i), sizes[i]));
        QCOMPARE(window.main().statusText(), expected);
    }

    void sizeTextFollowsTheLocale()
    {
        QLocale::setDefault(QLocale("de_DE"));
        TestEnvironment env;
        QueueWindow window(env, 0);
        window.main().fileQueue().addFileToQueue(makeFile(env, "in/a.wav", 1048576));
        window.main().fileQueue().addFileToQueue(makeFile(env, "in/b.wav", 5000000));
        // Row sizes follow the locale as well: 1 MB and 4.77 MB take a comma.
        QCOMPARE(window.value(0, QueueRow::Field::Size), QString("1,MB"));
        QCOMPARE(window.value(1, QueueRow::Field::Size), QString("4,77MB"));
    }

    void addFilesTakesEveryChosenFileInOrder()
    {
        TestEnvironment env;
        QueueWindow window(env, 0);
        const QString c = makeFile(env, "music/album/c.wav", 3072);
        const QString a = makeFile(env, "music/album/a.wav", 1024);
        const QString b = makeFile(env, "music/album/b.mp2", 2048);
        // The dialog returns the files out of name order, with one type that is not accepted.
        env.dialogs().answerFiles(QStringList{c, a, b});
        QTest::mouseClick(window.main().cmdAddFiles(), Qt::LeftButton);

        // The order the dialog gave is kept, and b.mp2 is refused quietly.
        QCOMPARE(window.paths(), (QStringList{c, a}));
        const QString folder = env.path("music/album");
        // The kept name is the folder followed by each chosen name, separated by NUL characters,
        // including the refused one.
        QCOMPARE(window.main().fileDialog().fileName(),
            folder + QChar(0) + "c.wav" + QChar(0) + "a.wav" + QChar(0) + "b.mp2");
        QCOMPARE(window.main().statusText(), QString("Queued: 4KB in 2 files"));

        // The next use starts from the folder part of the kept name; a
        // cancel leaves that name as it was.
        env.dialogs().answerFiles(std::nullopt);
        QTest::mouseClick(window.main().cmdAddFiles(), Qt::LeftButton);
        QCOMPARE(env.dialogs().shown().last().kind, QString("files"));
        // The dialog opens at the first NUL-separated section, the folder.
        QCOMPARE(env.dialogs().shown().last().text, folder);
        QCOMPARE(window.list().count(), 2);
        QCOMPARE(window.main().fileDialog().fileName().section(QChar(0), 0, 0), folder);

        window.main().close();
        // Saved as the kept name cut after its last slash, which here comes before "album", giving
        // music/.
        QCOMPARE(env.settings().get("Settings", "Path"), env.path("music/"));
        QCOMPARE(env.dialogs().unexpectedCount(), 0);
    }

    // Recent files or a search can return files of several folders: each is
    // admitted by the path the dialog gave, never joined to the first folder.
    void addFilesAcrossFoldersAdmitsTheReturnedPaths()
    {
        TestEnvironment env;
        QueueWindow window(env, 0);
        const QString x = makeFile(env, "one/x.wav", 1024);
        const QString y = makeFile(env, "two/y.wav", 2048);
        // A decoy: joining y.wav to the first folder would admit this 4 KB file and make the total
        // 5KB instead of 3KB.
        makeFile(env, "one/y.wav", 4096);
        env.dialogs().answerFiles(QStringList{x, y});
        QTest::mouseClick(window.main().cmdAddFiles(), Qt::LeftButton);

        QCOMPARE(window.paths(), (QStringList{x, y}));
        QCOMPARE(window.main().statusText(), QString("Queued: 3KB in 2 files"));
        QCOMPARE(env.dialogs().unexpectedCount(), 0);
    }

    void addFilesWithOneFileKeepsItsFullPath()
    {
        TestEnvironment env;
        QueueWindow window(env, 0);
        const QString a = makeFile(env, "music/album/a.wav", 1024);
        env.dialogs().answerFiles(QStringList{a});
        QTest::mouseClick(window.main().cmdAddFiles(), Qt::LeftButton);
        QCOMPARE(window.paths(), QStringList{a});
        // With one file the kept name is its whole path, and no NUL separators are used.
        QCOMPARE(window.main().fileDialog().fileName(), a);
        window.main().close();
        // Cut after the last slash, this name gives the album folder.
        QCOMPARE(env.settings().get("Settings", "Path"), env.path("music/album/"));
    }

    void columnsForTheEncoderChosenAtStartUp_data()
    {
        QTest::addColumn<quint8>("encoder");
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<QList<double>>("widths");
        QTest::addColumn<QList<int>>("fields"); // -1: the row text
        // Encoder 1 has eight columns, and encoder 0 has six, with one wide comment column.
        QTest::newRow("SoundVQ") << quint8(1)
                                 << QStringList{"File name:", "Type:", "BR:", "File size:", "Title:", "Artist:",
                                        "Copyright:", "Comment:"}
                                 << QList<double>{0.3, 0.065, 0.05, 0.1, 0.11, 0.11, 0.11, 0.11}
                                 << QList<int>{-1, 0, 1, 2, 3, 4, 5, 6};
        QTest::newRow("NTT") << quint8(0)
                             << QStringList{"File name:", "Type:", "BR:", "File size:", "Title:", "Comment:"}
                             << QList<double>{0.3, 0.065, 0.05, 0.1, 0.11, 0.36} << QList<int>{-1, 0, 1, 2, 3, 6};
    }

    void columnsForTheEncoderChosenAtStartUp()
    {
        QFETCH(quint8, encoder);
        QFETCH(QStringList, headers);
        QFETCH(QList<double>, widths);
        QFETCH(QList<int>, fields);
        TestEnvironment env;
        QueueWindow window(env, encoder);
        QueueList& list = window.list();
        window.main().resize(1200, 800);
        QCOMPARE(window.headers(), headers);
        // Widths are shares of the list's width when the columns were made;
        // the file name has every pixel the list gained since.
        const int gained = list.width() - window.columnsWidth();
        for (int column = 0; column < headers.size(); ++column) {
            QCOMPARE(list.header()->sectionSize(column),
                qRound(widths[column] * window.columnsWidth()) + (column == 0 ? gained : 0));
            // Column 0 maps to no field and shows the row text, here the file name.
            const std::optional<QueueRow::Field> field = list.rows().columns()[size_t(column)].field;
            QCOMPARE(field ? int(*field) : -1, fields[column]);
            const auto alignment =
                list.rows().headerData(column, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>();
            // Only the type, bit-rate and size headers are centred.
            const bool centred = column >= 1 && column <= 3;
            QCOMPARE(bool(alignment & Qt::AlignHCenter), centred);
        }
    }
};

QTEST_MAIN(FileAdmissionTest)
#include "tst_file_admission.moc"
