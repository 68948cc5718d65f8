/*
 * Drives the conversion engine through a table of faults and a table of user actions, and checks
 * how each run ends. Each data function builds named cases whose lambdas arrange state before the
 * run, run the batch in a chosen way and check extras. The test slots call these in a fixed order:
 * make an EngineFixture and a source, queue it, arrange, run, then compare the common outcomes
 * (row status, shown text, log text, source checksum, folder listings) and finally call the case's
 * own check. A run lambda returns the message window's text, and a null QString tells the slot to
 * stop before the common checks. Two further tests cover VQF names that are symbolic links and
 * leftovers in each choice of temporary folder.
 */
#include "EngineFixture.h"
#include "FileSizeLimit.h"
#include "OtherFileSystem.h"
#include "TestFiles.h"

#include "core/AppContext.h"
#include "engine/BatchDriver.h"
#include "shell/BeforeConvertDialog.h"
#include "platform/VqfReader.h"
#include "queue/QueueList.h"
#include "queue/QueueModel.h"
#include "shell/MainWindow.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMap>
#include <QTest>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <sys/resource.h>
#include <unistd.h>

// Every fault the engine can meet, each checked for the row's colour, the
// message, the log line, the source's checksum and what is left on disk: no
// fault may end in a Green row or a changed source.
// QVERIFY for the helpers below, which answer with a null text on failure.
#define QVERIFY_RETURN(statement)                                                                  \
    do {                                                                                           \
        if (!QTest::qVerify(static_cast<bool>(statement), #statement, "", __FILE__, __LINE__))     \
            return QString();                                                                      \
    } while (false)

namespace {
// Bytes written as an older VQF; comparing the file to them after the run tells whether the run
// replaced it.
const QByteArray kOldVqf = "last week's VQF";

// SHA-256 of the whole file, taken before and after the run so that any change to the source's
// bytes fails the comparison.
QByteArray checksum(const QString& path)
{
    return QCryptographicHash::hash(readAll(path), QCryptographicHash::Sha256);
}

// Hidden ones too: the run's temporary files and folders are hidden.
QStringList filesIn(const QString& folder)
{
    // AllEntries lists folders as well as files. Sorting makes the result comparable to the sorted
    // name lists in the cases.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// One row of the fault table: what it arranges before the run, how the run
// goes with the fault in place, and what it checks besides the common checks.
struct FaultCase {
    // Chooses which encoder the fixture is built with.
    bool soundVq = false;
    // When set, the source is an MP3 that is always 20000 long, so sourceMs is not used for it.
    bool fromMp3 = false;
    // Length of the WAV source, passed to makeWav; only used when fromMp3 is false.
    int sourceMs = 500;
    // Empty when the program was killed: no row outlives it.
    std::optional<QueueRow::Status> status = QueueRow::Status::Red;
    // Matched as a substring of the shown text; the empty default matches any text, which is what
    // the killed cases rely on.
    QString message{};
    QString logLine{};
    // Sorted names expected in the music folder after the run; the default is the WAV source
    // alone.
    QStringList filesAfter{"song.wav"};
    // An older VQF beside the source; the run then converts over it.
    bool olderVqf = false;
    // Called after the source is queued and after any older VQF is written, so it can change
    // either.
    std::function<void(EngineFixture&)> arrange = [](EngineFixture&) {};
    // Runs the batch and returns the message window's text; a null text
    // when the row ends early (skipped or failed).
    std::function<QString(EngineFixture&, bool skipExisting)> run{};
    // Called last, and only when run returned a non-null text and the common checks passed.
    std::function<void(EngineFixture&)> check = [](EngineFixture&) {};
};

// The skip-if-VQF box is set inside the dialog callback, so it takes effect before the run begins.
QString runToTheEnd(EngineFixture& fixture, bool skipExisting)
{
    fixture.startRun([skipExisting](BeforeConvertDialog& dialog) { dialog.chkSkipIfVQF->setChecked(skipExisting); });
    return fixture.runToEnd(60000);
}

// The test encoder behaves as the mode says.
std::function<QString(EngineFixture&, bool)> encoderIn(const QByteArray& mode)
{
    // The mode is set on EngineFixture before startRun, so the encoder launched by this run
    // follows it.
    return [mode](EngineFixture& fixture, bool skipExisting) {
        EngineFixture::setEncoderMode(mode);
        return runToTheEnd(fixture, skipExisting);
    };
}

QString cancelOnceTheEncoderRuns(EngineFixture& fixture, bool skipExisting)
{
    // A hanging encoder stays alive, and waiting for it to start makes sure the cancel lands while
    // it runs rather than in an earlier stage.
    EngineFixture::setEncoderMode("hang");
    fixture.startRun([skipExisting](BeforeConvertDialog& dialog) { dialog.chkSkipIfVQF->setChecked(skipExisting); });
    QVERIFY_RETURN(fixture.waitForEncoder(20000));
    // Cancels through the window's batch driver, the same path the user's cancel takes.
    fixture.window().batchDriver().cancel();
    return fixture.runToEnd(60000);
}

// Ends the program as a kill would, mid-decode or mid-encode, and starts it
// again (meanwhile is what happens in between): the new start must leave
// the folders as they were before.
std::function<QString(EngineFixture&, bool)> killWhile(bool encoding, std::function<void(EngineFixture&)> meanwhile = {})
{
    // skipExisting is ignored here: the run starts with the dialog as it comes.
    return [encoding, meanwhile](EngineFixture& fixture, bool) {
        EngineFixture::setEncoderMode("hang");
        fixture.startRun();
        // Kills mid-encode only once the encoder is running. Otherwise it requires row 0 to be
        // decoding right after the start, which holds only for MP3 sources.
        if (encoding)
            QVERIFY_RETURN(fixture.waitForEncoder(20000));
        else
            QVERIFY_RETURN(fixture.stateOf(0) == "Decoding the MP3");
        // The answers are queued before the restart so that the boxes the new start shows are
        // answered with Ok and Accepted.
        fixture.env().dialogs().answerMessage(QMessageBox::Ok);
        fixture.env().dialogs().answerDialog([](QDialog&) { return int(QDialog::Accepted); });
        // meanwhile is wrapped into a no-argument function that captures the fixture by reference;
        // without one, an empty function is passed.
        fixture.crashAndRestart(
            meanwhile ? std::function<void()>([&fixture, meanwhile] { meanwhile(fixture); }) : std::function<void()>());
        // An empty but non-null text, so the slot goes on to the common checks; killed cases leave
        // message empty, which this text contains.
        return QString("");
    };
}

// The user's own file at the name the run uses, or used, for its WAV.
void userSavesSongWav(EngineFixture& fixture)
{
    // The old file goes first so that writeFile makes a new one holding only the user's bytes.
    QFile::remove(fixture.env().path("music/song.wav"));
    fixture.env().writeFile("music/song.wav", "the user's own file");
}

void userFileIsKept(EngineFixture& fixture)
{
    // Compares against the exact bytes userSavesSongWav wrote.
    QCOMPARE(readAll(fixture.env().path("music/song.wav")), QByteArray("the user's own file"));
}

// The process the encoder left behind is ended with it, before its VQF is
// judged: the VQF keeps its whole length.
void leftBehindEndsBeforeTheCheck(EngineFixture& fixture)
{
    // The encoder log's ".child" file holds the left-behind process id as text; trimming drops the
    // line end.
    const QString child = QString::fromLatin1(readAll(fixture.encoderLog() + ".child").trimmed());
    QVERIFY(!child.isEmpty());
    const QString cmdline = "/proc/" + child + "/cmdline";
    // Waits up to 70000 ms until the process's /proc entry is gone or its cmdline reads empty, as
    // it does for a process that has exited but not been reaped.
    QVERIFY(QTest::qWaitFor([&] { return !QFile::exists(cmdline) || readAll(cmdline).isEmpty(); }, 70000));
    const std::optional<VqfReader> vqf = VqfReader::read(fixture.env().path("music/song.vqf"));
    QVERIFY(vqf);
    // The fork cases use a 3000 ms source, so a whole VQF is within 0.1 s of 3.0 s; the message
    // shows the length actually read.
    QVERIFY2(qAbs(vqf->seconds() - 3.0) < 0.1, qPrintable(QString::number(vqf->seconds())));
}

QList<std::pair<QString, FaultCase>> faultCases()
{
    // These texts are matched as substrings of the shown text or the log.
    const QString notCreated = "The VQF file was not created...  Encoder error?  User cancelled?";
    const QString failed = "VQF file not found... conversion failed";
    const QString converted = "successfully converted to VQF";
    const QString restart = "Removed the temporary files of a run that ended uncleanly: ";
    const QString cancelled = "Cancelling encoding of";
    const QString killing = "Killing encoder process";
    const QString partial = "Deleting partially-encoded VQF";
    const auto green = QueueRow::Status::Green;
    QList<std::pair<QString, FaultCase>> cases;
    // Cases are appended in order, and that order becomes the order of the test rows.
    const auto add = [&cases](const QString& name, FaultCase fault) { cases.append({name, std::move(fault)}); };

    // Designated initializers must follow FaultCase's member order, so fields are given in that
    // order or left at their defaults.
    add("encoder fails", {.message = notCreated, .logLine = failed, .run = encoderIn("fail")});
    // The MP3's decoded WAV must go with the cancel, so only the MP3 is left in the folder.
    add("encoder hangs, cancel", {.fromMp3 = true, .message = cancelled, .logLine = killing,
        .filesAfter = {"song.mp3"}, .run = cancelOnceTheEncoderRuns});
    add("NTT crashes half-way", {.message = notCreated, .logLine = partial, .run = encoderIn("crash")});
    add("SoundVQ crashes half-way", {.soundVq = true, .fromMp3 = true, .message = notCreated, .logLine = partial,
        .filesAfter = {"song.mp3"}, .run = encoderIn("crash")});
    // VQenc.exe is deleted from the program folder, and the box the run shows about it is answered
    // with Ok before the run starts.
    add("encoder missing", {.message = notCreated, .logLine = "Encoder program not found!  Bailing out",
        .run = [](EngineFixture& fixture, bool skipExisting) {
            QFile::remove(fixture.env().programFolder() + "/VQenc.exe");
            fixture.env().dialogs().answerMessage(QMessageBox::Ok);
            fixture.startRun([skipExisting](BeforeConvertDialog& dialog) { dialog.chkSkipIfVQF->setChecked(skipExisting); });
            return fixture.runToEnd(60000);
        }});
    // With skipping off, the run works over the older VQF. Since the row ends Red, the slot's last
    // check requires song.vqf to still hold kOldVqf.
    add("old VQF, encoder fails", {.message = notCreated, .logLine = failed, .filesAfter = {"song.vqf", "song.wav"},
        .olderVqf = true, .run = encoderIn("fail")});
    // A Green row over an older VQF: the slot's check requires song.vqf to no longer hold kOldVqf.
    add("old VQF, encoder succeeds", {.soundVq = true, .status = green, .message = converted,
        .logLine = "Conversion successful!", .filesAfter = {"song.vqf", "song.wav"}, .olderVqf = true,
        .run = runToTheEnd});
    add("old VQF, cancel before the encoder writes", {.message = cancelled, .logLine = killing,
        .filesAfter = {"song.vqf", "song.wav"}, .olderVqf = true, .run = cancelOnceTheEncoderRuns});
    // The decoder cannot finish the WAV, so the row names the MP3. Only the MP3 may remain, and
    // the error box must have been shown.
    add("decode cannot write", {.fromMp3 = true,
        .message = "song.mp3': Could not decode MP3 to WAV file..  Temp folder full?  (it is settable in the options)"
                   "  Reason: File too large",
        .logLine = "Decoder stopped before the end of the MP3: ", .filesAfter = {"song.mp3"},
        .run = [](EngineFixture& fixture, bool skipExisting) {
            // Files can grow to 256 * 1024 = 262144 bytes during the run only. The limit is
            // released before the checks so that reading and cleanup are not held to it.
            auto limit = std::make_unique<FileSizeLimit>(256 * 1024);
            const QString shown = runToTheEnd(fixture, skipExisting);
            limit.reset();
            const auto boxes = fixture.env().dialogs().shown();
            QVERIFY_RETURN(std::any_of(boxes.begin(), boxes.end(), [](const ScriptedDialogs::Shown& box) {
                return box.caption == "Error decoding" && box.text == "Error decoding MP3...  maybe disk full?";
            }));
            return shown;
        }});
    // The music folder loses its write bit for the run, so no VQF can be placed beside the source.
    add("read-only source folder", {.message = notCreated, .logLine = failed,
        .run = [](EngineFixture& fixture, bool skipExisting) {
            const QString folder = fixture.env().path("music");
            const auto writable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            // Creating a probe folder tells whether the account can still write there. If it can,
            // the fault cannot be set up, so the test restores the permissions and skips.
            if (QDir(folder).mkdir("probe")) {
                QDir(folder).rmdir("probe");
                QFile::setPermissions(folder, writable);
                QTest::qSkip("the account can write into a read-only folder", __FILE__, __LINE__);
                // The null text makes the slot return at once after the skip.
                return QString();
            }
            const QString shown = runToTheEnd(fixture, skipExisting);
            // Write permission is restored before the checks and the fixture's cleanup.
            QFile::setPermissions(folder, writable);
            return shown;
        }});
    // The user's song.wav is already there when the MP3 is decoded. The run must still end Green,
    // and userFileIsKept checks the file still has the user's bytes.
    add("user's file at the temporary name", {.fromMp3 = true, .status = green, .message = converted,
        .logLine = "Conversion successful!", .filesAfter = {"song.mp3", "song.vqf", "song.wav"},
        .arrange = userSavesSongWav, .run = runToTheEnd, .check = userFileIsKept});
    // A second WAV is queued. Once the encoder runs for row 0, the SoundVQ path and layout are
    // switched, and both rows must still end Green.
    add("options changed mid-run", {.status = green, .message = converted, .logLine = "Conversion successful!",
        .filesAfter = {"song.vqf", "song.wav", "two.vqf", "two.wav"},
        .arrange = [](EngineFixture& fixture) { fixture.queue(fixture.makeWav("music/two.wav")); },
        .run = [](EngineFixture& fixture, bool skipExisting) {
            fixture.startRun([skipExisting](BeforeConvertDialog& dialog) { dialog.chkSkipIfVQF->setChecked(skipExisting); });
            QVERIFY_RETURN(fixture.waitForEncoder());
            // The path is set before applyEncoderLayout, so the layout switch sees the new
            // program.
            fixture.context().svqPath = fixture.env().path("svq/SVQbatch.exe");
            fixture.window().applyEncoderLayout(EncoderKind::SoundVq);
            return fixture.runToEnd(60000);
        },
        .check = [](EngineFixture& fixture) {
            QCOMPARE(fixture.window().lvwFiles()->rows().row(1).status, QueueRow::Status::Green);
        }});
    // Killed cases have no status, so the slot skips the row comparison. The restart's log line
    // about removed temporary files is checked instead.
    add("killed while decoding", {.fromMp3 = true, .status = std::nullopt, .logLine = restart,
        .filesAfter = {"song.mp3"}, .run = killWhile(false)});
    add("NTT killed while encoding", {.fromMp3 = true, .status = std::nullopt, .logLine = restart,
        .filesAfter = {"song.mp3"}, .run = killWhile(true)});
    // The file saved between the kill and the restart must survive the restart's cleanup. So the
    // expected log line is only the start message, and the folder holds both the MP3 and the
    // user's WAV.
    add("killed, then the user saves at the temporary name", {.fromMp3 = true, .status = std::nullopt,
        .logLine = "Starting Tolvane", .filesAfter = {"song.mp3", "song.wav"}, .run = killWhile(false, userSavesSongWav),
        .check = userFileIsKept});
    add("SoundVQ killed while encoding", {.soundVq = true, .fromMp3 = true, .status = std::nullopt, .logLine = restart,
        .filesAfter = {"song.mp3"}, .run = killWhile(true)});
    // Each case below is added once for NTT and once for SoundVQ, with the encoder's name in front
    // of the row name.
    for (const bool soundVq : {false, true}) {
        const QString encoder = soundVq ? "SoundVQ" : "NTT";
        add(encoder + ", the temporary folder cannot take the script or input",
            {.soundVq = soundVq, .message = "song.wav': Cannot make a temporary folder: ",
                .logLine = "Cannot make a temporary folder for",
                .arrange = [](EngineFixture& fixture) { fixture.context().tempFolder = fixture.env().path("missing"); },
                .run = runToTheEnd,
                .check = [](EngineFixture& fixture) { QVERIFY(!QFile::exists(fixture.encoderLog())); }});
        // The encoder's lies: what it writes and how it ends never match.
        add(encoder + " writes a whole VQF, exits with code 3",
            {.soundVq = soundVq, .sourceMs = 3000, .status = green, .message = converted,
                .logLine = "Encoder ended with exit code 3; its VQF passed the check",
                .filesAfter = {"song.vqf", "song.wav"}, .run = encoderIn("exit3")});
        add(encoder + " leaves a process behind that cuts the VQF later",
            {.soundVq = soundVq, .sourceMs = 3000, .status = green, .message = converted,
                .logLine = "Conversion successful!", .filesAfter = {"song.vqf", "song.wav"},
                .run = encoderIn("fork"), .check = leftBehindEndsBeforeTheCheck});
        // With a 3000 ms source, the encoder writes a third of the stream, so the message reports
        // 1.0 s of 3.0 s.
        add(encoder + " writes a third of the stream",
            {.soundVq = soundVq, .sourceMs = 3000, .message = "'song.vqf' holds 1.0 s of the 3.0 s of 'song.wav'",
                .logLine = failed, .run = encoderIn("truncated")});
        add(encoder + " writes no VQF at all", {.soundVq = soundVq, .sourceMs = 3000,
            .message = "'song.vqf' is not a VQF file", .logLine = failed, .run = encoderIn("not-vqf")});
        add(encoder + " writes an empty file", {.soundVq = soundVq, .sourceMs = 3000,
            .message = "the encoder wrote no VQF", .logLine = failed, .run = encoderIn("empty")});
        // The 4000 ms source gives the bad frame room to sit after 0:02, and the decoder's own
        // message must reach the log.
        add(encoder + " writes a frame no decoder takes", {.soundVq = soundVq, .sourceMs = 4000,
            .message = "'song.vqf' cannot be decoded after 0:02",
            .logLine = "Decoder said: Invalid window type, broken sample?", .run = encoderIn("bad-frame")});
    }
    // 14 fixed cases, then 7 for each of the two encoders.
    return cases;
}

// What a user does to their files while one converts: what the row
// arranges before the run, does once the encoder has its files open, and
// checks besides the common checks. The files kept are those whose bytes
// must survive, by name in the music folder.
struct UserActionCase {
    bool soundVq = false;
    // Most actions expect a converted Green row and the success message.
    QueueRow::Status status = QueueRow::Status::Green;
    QString message = "successfully converted to VQF";
    // An older VQF beside the source; the run then converts over it.
    bool olderVqf = false;
    // The program is killed mid-encode and started again.
    bool killed = false;
    // The disk is full for anything past this many bytes; 0 for no limit.
    rlim_t diskBytes = 0;
    // arrange may add names and bytes to kept, and each such file must hold those bytes at the
    // end.
    std::function<void(EngineFixture&, QMap<QString, QByteArray>& kept)> arrange =
        [](EngineFixture&, QMap<QString, QByteArray>&) {};
    // act receives the folder by reference, so an action that moves the folder points the later
    // checks at the new place.
    std::function<void(EngineFixture&, QString& folder, QMap<QString, QByteArray>& kept)> act =
        [](EngineFixture&, QString&, QMap<QString, QByteArray>&) {};
    std::function<void(EngineFixture&, const QString& folder, const QString& shown)> check =
        [](EngineFixture&, const QString&, const QString&) {};
};

// The WAV in "music" and an MP3 of the same stem reached through
// mp3Folder: the MP3's row is refused, and the VQF is the WAV's.
UserActionCase twoSourcesForOneVqf(const QString& mp3Folder)
{
    // The WAV is queued first by the slot, so it is row 0, and the MP3 becomes row 1.
    return {.message = "' of the same run is converted to '",
        .arrange = [mp3Folder](EngineFixture& fixture, QMap<QString, QByteArray>& kept) {
            const QString mp3 = fixture.makeMp3("music/song.mp3", {"-b", "128"}, 3000);
            kept.insert("song.mp3", readAll(mp3));
            // For another folder name, a symbolic link of that name points at music, so the MP3 is
            // reached through the link while both files share one folder.
            if (mp3Folder != "music")
                QVERIFY(QFile::link(fixture.env().path("music"), fixture.env().path(mp3Folder)));
            fixture.queue(fixture.env().path(mp3Folder + "/song.mp3"));
            // The WAV's title is set so the VQF's tags can show which source it came from.
            fixture.window().lvwFiles()->rows().setValue(0, QueueRow::Field::Title, "from the WAV");
        },
        .check = [mp3Folder](EngineFixture& fixture, const QString& folder, const QString& shown) {
            QCOMPARE(fixture.window().lvwFiles()->rows().row(1).status, QueueRow::Status::Red);
            QCOMPARE(EngineFixture::probeTags(folder + "/song.vqf")["title"].toString(), QString("from the WAV"));
            const QString mp3 = fixture.env().path(mp3Folder + "/song.mp3");
            // The shown text must name the refused MP3 by the path it was queued with, and the WAV
            // by its path in the final folder.
            QVERIFY2(shown.contains("'" + mp3 + "': Not converted: '" + folder + "/song.wav'"), qPrintable(shown));
        }};
}

QList<std::pair<QString, UserActionCase>> userActionCases()
{
    const auto red = QueueRow::Status::Red;
    const QString notCreated = "The VQF file was not created";
    // Shared arrange step for the crash cases: the encoder crashes part-way through.
    const auto crash = [](EngineFixture&, QMap<QString, QByteArray>&) { EngineFixture::setEncoderMode("crash"); };
    QList<std::pair<QString, UserActionCase>> cases;
    const auto add = [&cases](const QString& name, UserActionCase action) { cases.append({name, std::move(action)}); };
    // The folder is renamed mid-encode. The checks then look in the new folder, and the kept names
    // are relative, so they are looked up there.
    add("the user renames the folder", {.act = [](EngineFixture& fixture, QString& folder, QMap<QString, QByteArray>&) {
        QVERIFY(QDir().rename(folder, fixture.env().path("renamed")));
        folder = fixture.env().path("renamed");
    }});
    add("the user saves a file at the source's name",
        {.act = [](EngineFixture& fixture, QString&, QMap<QString, QByteArray>& kept) {
            QVERIFY(QFile::remove(fixture.env().path("music/song.wav")));
            // The kept bytes become the user's new take, so the source's name must hold the new
            // take afterwards, not the original WAV.
            kept["song.wav"] = readAll(fixture.env().writeFile("music/song.wav", "the user's new take"));
        }});
    // 64 * 1024 = 65536 bytes is the limit. The row ends Red, and the older VQF must keep its
    // bytes.
    add("the disk fills up", {.status = red, .message = "File too large", .olderVqf = true, .diskBytes = 64 * 1024});
    // The encoder hangs and the program is killed. No text is shown, so the message is empty and
    // no row status is compared.
    add("Tolvane is killed", {.message = "", .olderVqf = true, .killed = true,
        .arrange = [](EngineFixture&, QMap<QString, QByteArray>&) { EngineFixture::setEncoderMode("hang"); }});
    add("NTT crashes over an older VQF", {.status = red, .message = notCreated, .olderVqf = true, .arrange = crash});
    add("SoundVQ crashes over an older VQF",
        {.soundVq = true, .status = red, .message = notCreated, .olderVqf = true, .arrange = crash});
    add("two sources for one VQF", twoSourcesForOneVqf("music"));
    add("two sources for one VQF through a linked folder", twoSourcesForOneVqf("linked"));
    // A file of the user's in the source folder must be left with its bytes after the run.
    add("a readme of the user's", {.arrange = [](EngineFixture& fixture, QMap<QString, QByteArray>& kept) {
        kept.insert("readmetv.txt", readAll(fixture.env().writeFile("music/readmetv.txt", "the user's notes")));
    }});
    return cases;
}
}

// These declarations let the types be used as QTest data columns and with QFETCH.
Q_DECLARE_METATYPE(FaultCase)
Q_DECLARE_METATYPE(UserActionCase)
Q_DECLARE_METATYPE(QueueRow::Status)

class FaultTableTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // A fixed locale for every test function, so locale-dependent text is the same whatever
        // the machine's locale.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void faultEndsAsItShould_data()
    {
        // One data row per fault case, named by the case's name.
        QTest::addColumn<FaultCase>("fault");
        for (const auto& [name, fault] : faultCases())
            QTest::newRow(qPrintable(name)) << fault;
    }

    // Every row arranges its fault, runs, and is checked for the row's
    // colour, the message, the log line, the source's checksum and what is
    // left on disk, then for what is its own.
    void faultEndsAsItShould()
    {
        QFETCH(FaultCase, fault);
        EngineFixture fixture(fault.soundVq ? EngineFixture::Encoder::SoundVq : EngineFixture::Encoder::Ntt);
        const QString folder = fixture.env().path("music");
        // The MP3 is made at 128 kbit/s with a length of 20000; the WAV takes the case's sourceMs.
        const QString source = fault.fromMp3 ? fixture.makeMp3("music/song.mp3", {"-b", "128"}, 20000)
                                             : fixture.makeWav("music/song.wav", fault.sourceMs);
        // Taken before anything else runs, so the comparison after the run covers every step.
        const QByteArray sourceSum = checksum(source);
        fixture.queue(source);
        // Written after queuing, so the older VQF is already there when the run starts.
        if (fault.olderVqf)
            fixture.env().writeFile("music/song.vqf", kOldVqf);
        fault.arrange(fixture);

        // Skipping is off only when an older VQF must be converted over; otherwise it is on.
        const QString shown = fault.run(fixture, !fault.olderVqf);
        // A null text means the run skipped or a verification inside it failed, so the common
        // checks would only repeat the failure.
        if (shown.isNull())
            return;
        // Killed cases have no status, so there is no row to compare.
        if (fault.status)
            QCOMPARE(fixture.window().lvwFiles()->rows().row(0).status, *fault.status);
        QVERIFY2(shown.contains(fault.message), qPrintable(shown));
        QVERIFY2(fixture.logText().contains(fault.logLine), qPrintable(fixture.logText()));
        QCOMPARE(checksum(source), sourceSum);
        QCOMPARE(filesIn(folder), fault.filesAfter);
        // The fixture's tmp folder must be empty whatever the fault.
        QCOMPARE(filesIn(fixture.env().path("tmp")), QStringList());
        // An older VQF goes only for a whole new one.
        if (fault.olderVqf)
            QCOMPARE(readAll(folder + "/song.vqf") == kOldVqf, fault.status != QueueRow::Status::Green);
        fault.check(fixture);
    }

    void usersFilesStayAsTheyWere_data()
    {
        QTest::addColumn<UserActionCase>("action");
        for (const auto& [name, action] : userActionCases())
            QTest::newRow(qPrintable(name)) << action;
    }

    // Whatever the user does during an encode, every source and every older
    // VQF keeps its bytes, no encoder outlives the run, and no temporary file
    // is left once the next start is through.
    void usersFilesStayAsTheyWere()
    {
        QFETCH(UserActionCase, action);
        EngineFixture fixture(action.soundVq ? EngineFixture::Encoder::SoundVq : EngineFixture::Encoder::Ntt);
        QString folder = fixture.env().path("music");
        // A 3000 ms WAV gives the user's action time to land while the encoder is still writing.
        const QString wav = fixture.makeWav("music/song.wav", 3000);
        // The source's bytes are kept first; arrange and act may add names or change bytes.
        QMap<QString, QByteArray> kept{{"song.wav", readAll(wav)}};
        fixture.queue(wav);
        if (action.olderVqf)
            kept.insert("song.vqf", fixture.env().writeFile("music/song.vqf", kOldVqf).isEmpty() ? "" : kOldVqf);
        action.arrange(fixture, kept);
        // Set in the fixture's environment before startRun, so the encoder launched by this run
        // sees it.
        fixture.env().variables().set("TOLVANE_TEST_ENCODER_STEP_MS", "100");
        std::unique_ptr<FileSizeLimit> limit;
        if (action.diskBytes > 0)
            limit = std::make_unique<FileSizeLimit>(action.diskBytes);

        // With a disk limit, the encoder may never start or write, so both waits below are dropped
        // for such cases.
        const bool diskFull = action.diskBytes > 0;
        fixture.startRun([&](BeforeConvertDialog& dialog) { dialog.chkSkipIfVQF->setChecked(!action.olderVqf); });
        if (!diskFull)
            QVERIFY(fixture.waitForEncoder());
        // The encoder's id is taken now, so the later check can tell whether that very process is
        // gone.
        const qint64 encoder = fixture.encoderPid();
        // Once the encoder has its files open, the user may move them.
        // A hanging encoder may write nothing at all.
        const bool written = !diskFull && QTest::qWaitFor([&] {
            // The encoder's output is a hidden file beside the source; it counts as written once
            // it is longer than zero.
            const QFileInfoList output = QDir(folder).entryInfoList({".song.tolvane-*.vqf"}, QDir::Files | QDir::Hidden);
            return !output.isEmpty() && output.first().size() > 0;
        }, 10000);
        // Output must appear within 10000 ms unless the disk is limited or the encoder was set to
        // hang for a kill.
        QVERIFY(written || diskFull || action.killed);
        action.act(fixture, folder, kept);
        QString shown;
        // For a kill, the boxes of the new start are answered before the crash and restart. The
        // shown text stays empty, which matches the killed case's empty message.
        if (action.killed) {
            fixture.env().dialogs().answerMessage(QMessageBox::Ok);
            fixture.env().dialogs().answerDialog([](QDialog&) { return int(QDialog::Accepted); });
            fixture.crashAndRestart();
        } else {
            shown = fixture.runToEnd(60000);
        }
        // The limit ends before the checks, so reading the files is not held to it.
        limit.reset();

        // Every kept file must hold its bytes in the folder as it is at the end, which may be the
        // renamed one.
        for (auto it = kept.cbegin(); it != kept.cend(); ++it)
            QCOMPARE(readAll(folder + "/" + it.key()), it.value());
        // The encoder must be gone within 5000 ms: no /proc entry, or one with an empty cmdline.
        QVERIFY(QTest::qWaitFor([encoder] { return !QFile::exists(QString("/proc/%1/cmdline").arg(encoder))
            || readAll(QString("/proc/%1/cmdline").arg(encoder)).isEmpty(); }, 5000));
        QVERIFY2(shown.contains(action.message), qPrintable(shown));
        if (!action.killed)
            QCOMPARE(fixture.window().lvwFiles()->rows().row(0).status, action.status);
        // Example: for the readme case, kept holds readmetv.txt and song.wav, and a Green row adds
        // song.vqf, giving those three names sorted.
        QStringList expected = kept.keys();
        const bool converted = !action.killed && action.status == QueueRow::Status::Green;
        if (converted && !expected.contains("song.vqf"))
            expected << "song.vqf";
        expected.sort();
        QCOMPARE(filesIn(folder), expected);
        QCOMPARE(filesIn(fixture.env().path("tmp")), QStringList());
        if (converted)
            QVERIFY(VqfReader::read(folder + "/song.vqf"));
        action.check(fixture, folder, shown);
    }

    void aVqfNameThatIsALinkIsReplaced_data()
    {
        QTest::addColumn<QString>("stem");
        QTest::addColumn<bool>("acrossFileSystems");
        QTest::newRow("renamed into place") << QString("take") << false;
        // A name a Windows program cannot open puts the encoder's output in
        // the temporary folder, whence it is copied.
        QTest::newRow("copied into place") << QString::fromUtf8("日本") << true;
    }

    // Two VQF names linked to one file of the user's: each becomes a VQF of
    // its own, and the file they pointed to keeps its bytes.
    void aVqfNameThatIsALinkIsReplaced()
    {
        QFETCH(QString, stem);
        QFETCH(bool, acrossFileSystems);
        EngineFixture fixture(EngineFixture::Encoder::Ntt);
        std::optional<OtherFileSystem> elsewhere;
        if (acrossFileSystems) {
            // Creates a folder on another file system near the fixture's root, and skips when none
            // can be made.
            elsewhere.emplace(fixture.env().root());
            if (!elsewhere->isValid())
                QSKIP(qPrintable(elsewhere->reason()));
            // The temporary folder is moved onto the other file system, so the output has to be
            // copied into place rather than renamed.
            fixture.context().tempFolder = elsewhere->path();
        }
        const QString folder = fixture.env().path("music");
        const QString target = fixture.env().writeFile("music/target.txt", "the user's file");
        // Two names, e.g. "take 1.vqf" and "take 2.vqf", each later made a symbolic link to
        // target.txt.
        const QStringList vqfs{folder + "/" + stem + " 1.vqf", folder + "/" + stem + " 2.vqf"};
        for (const QString& vqf : vqfs) {
            // Each WAV takes its VQF's stem, so "take 1.wav" is converted to "take 1.vqf".
            fixture.queue(fixture.makeWav("music/" + QFileInfo(vqf).completeBaseName() + ".wav"));
            QVERIFY(QFile::link(target, vqf));
        }
        // Skipping is off, so the existing link names are converted over instead of skipped.
        fixture.startRun([](BeforeConvertDialog& dialog) { dialog.chkSkipIfVQF->setChecked(false); });
        const QString shown = fixture.runToEnd();

        // Writing through a link would have changed this file, so its bytes must be as written.
        QCOMPARE(readAll(target), QByteArray("the user's file"));
        for (int row = 0; row < vqfs.size(); ++row) {
            QVERIFY2(fixture.window().lvwFiles()->rows().row(row).status == QueueRow::Status::Green, qPrintable(shown));
            // Each name must now be a file of its own that reads as a VQF, no longer a link.
            QVERIFY(!QFileInfo(vqfs[row]).isSymLink());
            QVERIFY(VqfReader::read(vqfs[row]));
        }
        // No temporary or extra file may remain beside the sources and the target.
        QStringList expected{"target.txt", stem + " 1.vqf", stem + " 1.wav", stem + " 2.vqf", stem + " 2.wav"};
        expected.sort();
        QCOMPARE(filesIn(folder), expected);
    }

    void noLeftoversInAnyTemporaryFolder_data()
    {
        QTest::addColumn<bool>("soundVq");
        QTest::addColumn<QString>("tempFolder");
        for (const bool soundVq : {false, true}) {
            const char* encoder = soundVq ? "SoundVQ" : "NTT";
            // An empty folder name becomes a null tempFolder, and the slot's comments call this
            // the place beside the source.
            QTest::addRow("%s, beside the source", encoder) << soundVq << "";
            QTest::addRow("%s, system temporary folder", encoder) << soundVq << "tmp";
            QTest::addRow("%s, a folder of the user's", encoder) << soundVq << "chosen";
        }
    }

    // The NTT encoder's readme and the SoundVQ script go wherever they were
    // written, whichever folder takes the temporary files.
    void noLeftoversInAnyTemporaryFolder()
    {
        QFETCH(bool, soundVq);
        QFETCH(QString, tempFolder);
        EngineFixture fixture(soundVq ? EngineFixture::Encoder::SoundVq : EngineFixture::Encoder::Ntt);
        // chosen is always created, so it can be listed even in rows that do not use it.
        QDir().mkpath(fixture.env().path("chosen"));
        fixture.context().tempFolder = tempFolder.isEmpty() ? QString() : fixture.env().path(tempFolder);
        fixture.queue(fixture.makeMp3("music/song.mp3", {"-b", "128"}));
        fixture.queue(fixture.makeWav("music/take.wav"));
        // One MP3 and one WAV run together, so both a decoded WAV and a directly encoded one pass
        // through the temporary folder.
        fixture.startRun();
        fixture.runToEnd();

        QCOMPARE(fixture.window().lvwFiles()->rows().row(0).status, QueueRow::Status::Green);
        QCOMPARE(fixture.window().lvwFiles()->rows().row(1).status, QueueRow::Status::Green);
        // The MP3's decoded WAV must not remain; only the sources and their two VQFs do.
        QCOMPARE(filesIn(fixture.env().path("music")), QStringList({"song.mp3", "song.vqf", "take.vqf", "take.wav"}));
        QCOMPARE(filesIn(fixture.env().path("tmp")), QStringList());
        // The chosen folder, used or not, must be empty after the run.
        QCOMPARE(filesIn(fixture.env().path("chosen")), QStringList());
    }

};

// QTEST_MAIN supplies main, and the moc include is needed because the Q_OBJECT class is defined in
// this .cpp file.
QTEST_MAIN(FaultTableTest)
#include "tst_fault_table.moc"
