#include "EngineFixture.h"
#include "TestFiles.h"

#include "core/AppContext.h"
#include "engine/BatchDriver.h"
#include "shell/BeforeConvertDialog.h"
#include "engine/DecodeStage.h"
#include "engine/EncoderLauncher.h"
#include "platform/VqfReader.h"
#include "platform/DialogSeam.h"
#include "queue/QueueList.h"
#include "queue/QueueModel.h"
#include "shell/MainWindow.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMap>
#include <QTest>

#include <algorithm>
#include <csignal>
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
enum class Fault {
    EncoderFails,
    EncoderHangsAndIsCancelled,
    EncoderCrashesHalfWay,
    EncoderMissing,
    OldVqfAndEncoderFails,
    OldVqfAndEncoderSucceeds,
    OldVqfAndCancelBeforeTheEncoderWrites,
    DecodeCannotWrite,
    ReadOnlySourceFolder,
    UsersFileAtTheTemporaryName,
    OptionsChangedMidRun,
    KilledWhileDecoding,
    KilledWhileEncoding,
    KilledAndTheUserSavesAtTheTemporaryName,
    WholeVqfButExitCode3,
    ThirdOfTheStream,
    NoVqfAtAll,
    EmptyOutput,
    TemporaryFolderMissing,
};

// The encoder's lies: what it writes and how it ends never match.
bool isVerdictFault(Fault fault)
{
    return fault == Fault::WholeVqfButExitCode3 || fault == Fault::ThirdOfTheStream || fault == Fault::NoVqfAtAll
        || fault == Fault::EmptyOutput;
}

const QByteArray kOldVqf = "last week's VQF";

QByteArray checksum(const QString& path)
{
    return QCryptographicHash::hash(readAll(path), QCryptographicHash::Sha256);
}

// Hidden ones too: the run's temporary files and folders are hidden.
QStringList filesIn(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// Files written past the limit fail with EFBIG instead of ending the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, saved_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, SIG_DFL);
    }

private:
    rlimit saved_{};
};
}

// What a user does to their files while one converts.
enum class UserAction {
    RenamesTheFolder,
    SavesAtTheSourcesName,
    FillsTheDisk,
    KillsTolvane,
    EncoderCrashesOverAnOlderVqf,
    TwoSourcesForOneVqf,
    KeepsAReadmeOfTheirOwn,
};

Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(UserAction)
Q_DECLARE_METATYPE(QueueRow::Status)

class FaultTableTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void faultEndsAsItShould_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<bool>("soundVq");
        QTest::addColumn<bool>("fromMp3");
        QTest::addColumn<QueueRow::Status>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("logLine");
        QTest::addColumn<QStringList>("filesAfter");

        const QString notCreated = "The VQF file was not created...  Encoder error?  User cancelled?";
        const QString failed = "VQF file not found... conversion failed";
        const QString converted = "successfully converted to VQF";
        const QString restart = "Removed the temporary files of a run that ended uncleanly: ";
        QTest::newRow("encoder fails") << Fault::EncoderFails << false << false << QueueRow::Status::Red << notCreated
                                       << failed << QStringList{"song.wav"};
        QTest::newRow("encoder hangs, cancel") << Fault::EncoderHangsAndIsCancelled << false << true
                                               << QueueRow::Status::Red << "Cancelling encoding of"
                                               << "Killing encoder process" << QStringList{"song.mp3"};
        QTest::newRow("NTT crashes half-way") << Fault::EncoderCrashesHalfWay << false << false << QueueRow::Status::Red
                                              << notCreated << "Deleting partially-encoded VQF" << QStringList{"song.wav"};
        QTest::newRow("SoundVQ crashes half-way") << Fault::EncoderCrashesHalfWay << true << true
                                                  << QueueRow::Status::Red << notCreated
                                                  << "Deleting partially-encoded VQF" << QStringList{"song.mp3"};
        QTest::newRow("encoder missing") << Fault::EncoderMissing << false << false << QueueRow::Status::Red
                                         << notCreated << "Encoder program not found!  Bailing out"
                                         << QStringList{"song.wav"};
        QTest::newRow("old VQF, encoder fails") << Fault::OldVqfAndEncoderFails << false << false
                                                << QueueRow::Status::Red << notCreated << failed
                                                << QStringList{"song.vqf", "song.wav"};
        QTest::newRow("old VQF, encoder succeeds") << Fault::OldVqfAndEncoderSucceeds << true << false
                                                   << QueueRow::Status::Green << converted << "Conversion successful!"
                                                   << QStringList{"song.vqf", "song.wav"};
        QTest::newRow("old VQF, cancel before the encoder writes")
            << Fault::OldVqfAndCancelBeforeTheEncoderWrites << false << false << QueueRow::Status::Red
            << "Cancelling encoding of" << "Killing encoder process" << QStringList{"song.vqf", "song.wav"};
        QTest::newRow("decode cannot write") << Fault::DecodeCannotWrite << false << true << QueueRow::Status::Red
                                             << "song.mp3': Could not decode MP3 to WAV file: File too large"
                                             << "Decoder stopped before the end of the MP3: " << QStringList{"song.mp3"};
        QTest::newRow("read-only source folder") << Fault::ReadOnlySourceFolder << false << false
                                                 << QueueRow::Status::Red << notCreated << failed
                                                 << QStringList{"song.wav"};
        QTest::newRow("user's file at the temporary name") << Fault::UsersFileAtTheTemporaryName << false << true
                                                           << QueueRow::Status::Green << converted
                                                           << "Conversion successful!"
                                                           << QStringList{"song.mp3", "song.vqf", "song.wav"};
        QTest::newRow("options changed mid-run") << Fault::OptionsChangedMidRun << false << false
                                                 << QueueRow::Status::Green << converted << "Conversion successful!"
                                                 << QStringList{"song.vqf", "song.wav", "two.vqf", "two.wav"};
        QTest::newRow("killed while decoding") << Fault::KilledWhileDecoding << false << true << QueueRow::Status::Grey
                                               << "" << restart << QStringList{"song.mp3"};
        QTest::newRow("NTT killed while encoding") << Fault::KilledWhileEncoding << false << true
                                                   << QueueRow::Status::Grey << "" << restart << QStringList{"song.mp3"};
        QTest::newRow("killed, then the user saves at the temporary name")
            << Fault::KilledAndTheUserSavesAtTheTemporaryName << false << true << QueueRow::Status::Grey << ""
            << "Starting Tolvane" << QStringList{"song.mp3", "song.wav"};
        QTest::newRow("SoundVQ killed while encoding") << Fault::KilledWhileEncoding << true << true
                                                       << QueueRow::Status::Grey << "" << restart
                                                       << QStringList{"song.mp3"};
        for (const bool soundVq : {false, true}) {
            const char* encoder = soundVq ? "SoundVQ" : "NTT";
            QTest::addRow("%s, the temporary folder cannot take the script or input", encoder)
                << Fault::TemporaryFolderMissing << soundVq << false << QueueRow::Status::Red
                << "song.wav': Cannot make a temporary folder: " << "Cannot make a temporary folder for"
                << QStringList{"song.wav"};
            QTest::addRow("%s writes a whole VQF, exits with code 3", encoder)
                << Fault::WholeVqfButExitCode3 << soundVq << false << QueueRow::Status::Green << converted
                << "Encoder ended with exit code 3; its VQF passed the check" << QStringList{"song.vqf", "song.wav"};
            QTest::addRow("%s writes a third of the stream", encoder)
                << Fault::ThirdOfTheStream << soundVq << false << QueueRow::Status::Red
                << "'song.vqf' holds 1.0 s of the 3.0 s of 'song.wav'" << failed << QStringList{"song.wav"};
            QTest::addRow("%s writes no VQF at all", encoder) << Fault::NoVqfAtAll << soundVq << false
                                                               << QueueRow::Status::Red << "'song.vqf' is not a VQF file"
                                                               << failed << QStringList{"song.wav"};
            QTest::addRow("%s writes an empty file", encoder) << Fault::EmptyOutput << soundVq << false
                                                               << QueueRow::Status::Red << "'song.vqf' is not a VQF file"
                                                               << failed << QStringList{"song.wav"};
        }
    }

    void faultEndsAsItShould()
    {
        QFETCH(Fault, fault);
        QFETCH(bool, soundVq);
        QFETCH(bool, fromMp3);
        QFETCH(QueueRow::Status, status);
        QFETCH(QString, message);
        QFETCH(QString, logLine);
        QFETCH(QStringList, filesAfter);

        EngineFixture fixture(soundVq ? EngineFixture::Encoder::SoundVq : EngineFixture::Encoder::Ntt);
        const QString folder = fixture.env().path("music");
        const QString source = fromMp3 ? fixture.makeMp3("music/song.mp3", {"-b", "128"}, 20000)
                                       : fixture.makeWav("music/song.wav", isVerdictFault(fault) ? 3000 : 500);
        const QByteArray sourceSum = checksum(source);
        fixture.queue(source);
        if (fault == Fault::OptionsChangedMidRun)
            fixture.queue(fixture.makeWav("music/two.wav"));
        const QString users = fixture.env().path("music/song.wav");
        if (fault == Fault::UsersFileAtTheTemporaryName)
            fixture.env().writeFile("music/song.wav", "the user's own file");
        const QString vqf = fixture.env().path("music/song.vqf");
        const bool oldVqf = fault == Fault::OldVqfAndEncoderFails || fault == Fault::OldVqfAndEncoderSucceeds
            || fault == Fault::OldVqfAndCancelBeforeTheEncoderWrites;
        if (oldVqf)
            fixture.env().writeFile("music/song.vqf", kOldVqf);

        const bool killed = fault == Fault::KilledWhileDecoding || fault == Fault::KilledWhileEncoding
            || fault == Fault::KilledAndTheUserSavesAtTheTemporaryName;
        const QString shown = killed ? killDuringTheRun(fixture, fault) : runWithFault(fixture, fault, folder);
        if (shown.isNull())
            return;

        if (!killed)
            QCOMPARE(fixture.window().lvwFiles()->rows().row(0).status, status);
        QVERIFY2(shown.contains(message), qPrintable(shown));
        QVERIFY2(fixture.logText().contains(logLine), qPrintable(fixture.logText()));
        QCOMPARE(checksum(source), sourceSum);
        QCOMPARE(filesIn(folder), filesAfter);
        QCOMPARE(filesIn(fixture.env().path("tmp")), QStringList());
        if (fault == Fault::OldVqfAndEncoderFails || fault == Fault::OldVqfAndCancelBeforeTheEncoderWrites)
            QCOMPARE(readAll(vqf), kOldVqf);
        if (fault == Fault::OldVqfAndEncoderSucceeds)
            QVERIFY(readAll(vqf) != kOldVqf);
        if (fault == Fault::UsersFileAtTheTemporaryName || fault == Fault::KilledAndTheUserSavesAtTheTemporaryName)
            QCOMPARE(readAll(users), QByteArray("the user's own file"));
        if (fault == Fault::OptionsChangedMidRun)
            QCOMPARE(fixture.window().lvwFiles()->rows().row(1).status, QueueRow::Status::Green);
        if (fault == Fault::TemporaryFolderMissing)
            QVERIFY(!QFile::exists(fixture.encoderLog()));
    }

    void usersFilesStayAsTheyWere_data()
    {
        QTest::addColumn<UserAction>("action");
        QTest::addColumn<bool>("soundVq");
        QTest::addColumn<QueueRow::Status>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("the user renames the folder") << UserAction::RenamesTheFolder << false
                                                     << QueueRow::Status::Green << "successfully converted to VQF";
        QTest::newRow("the user saves a file at the source's name") << UserAction::SavesAtTheSourcesName << false
                                                                    << QueueRow::Status::Green << "successfully converted to VQF";
        QTest::newRow("the disk fills up") << UserAction::FillsTheDisk << false << QueueRow::Status::Red << "File too large";
        QTest::newRow("Tolvane is killed") << UserAction::KillsTolvane << false << QueueRow::Status::Grey << "";
        QTest::newRow("NTT crashes over an older VQF") << UserAction::EncoderCrashesOverAnOlderVqf << false
                                                       << QueueRow::Status::Red << "The VQF file was not created";
        QTest::newRow("SoundVQ crashes over an older VQF") << UserAction::EncoderCrashesOverAnOlderVqf << true
                                                           << QueueRow::Status::Red << "The VQF file was not created";
        QTest::newRow("two sources for one VQF") << UserAction::TwoSourcesForOneVqf << false << QueueRow::Status::Green
                                                 << "' of the same run is converted to '";
        QTest::newRow("a readme of the user's") << UserAction::KeepsAReadmeOfTheirOwn << false << QueueRow::Status::Green
                                                << "successfully converted to VQF";
    }

    // Whatever the user does during an encode, every source and every older
    // VQF keeps its bytes, no encoder outlives the run, and no temporary file
    // is left once the next start is through.
    void usersFilesStayAsTheyWere()
    {
        QFETCH(UserAction, action);
        QFETCH(bool, soundVq);
        QFETCH(QueueRow::Status, status);
        QFETCH(QString, message);
        EngineFixture fixture(soundVq ? EngineFixture::Encoder::SoundVq : EngineFixture::Encoder::Ntt);
        QString folder = fixture.env().path("music");
        const QString wav = fixture.makeWav("music/song.wav", 3000);
        QMap<QString, QByteArray> kept{{"song.wav", readAll(wav)}};
        fixture.queue(wav);
        const bool olderVqf = action == UserAction::FillsTheDisk || action == UserAction::KillsTolvane
            || action == UserAction::EncoderCrashesOverAnOlderVqf;
        if (olderVqf)
            kept.insert("song.vqf", fixture.env().writeFile("music/song.vqf", kOldVqf).isEmpty() ? "" : kOldVqf);
        if (action == UserAction::TwoSourcesForOneVqf) {
            const QString mp3 = fixture.makeMp3("music/song.mp3", {"-b", "128"}, 3000);
            kept.insert("song.mp3", readAll(mp3));
            fixture.queue(mp3);
            fixture.window().lvwFiles()->rows().setValue(0, 4, "from the WAV");
        }
        if (action == UserAction::KeepsAReadmeOfTheirOwn)
            kept.insert("readmetv.txt", readAll(fixture.env().writeFile("music/readmetv.txt", "the user's notes")));
        if (action == UserAction::EncoderCrashesOverAnOlderVqf)
            EngineFixture::setEncoderMode("crash");
        if (action == UserAction::KillsTolvane)
            EngineFixture::setEncoderMode("hang");
        fixture.env().variables().set("TOLVANE_TEST_ENCODER_STEP_MS", "100");
        std::unique_ptr<FileSizeLimit> limit;
        if (action == UserAction::FillsTheDisk)
            limit = std::make_unique<FileSizeLimit>(64 * 1024);

        fixture.startRun([&](BeforeConvertDialog& dialog) { dialog.chkSkipIfVQF->setChecked(!olderVqf); });
        if (action != UserAction::FillsTheDisk)
            QVERIFY(fixture.waitForEncoder());
        const qint64 encoder = fixture.window().batchDriver().launcher().EncoderTaskId();
        // Once the encoder has its files open, the user may move them.
        QVERIFY(action == UserAction::FillsTheDisk || QTest::qWaitFor([&] {
            const QFileInfoList written = QDir(folder).entryInfoList({".song.tolvane-*.vqf"}, QDir::Files | QDir::Hidden);
            return !written.isEmpty() && written.first().size() > 0;
        }, 10000) || action == UserAction::KillsTolvane);
        QString shown;
        if (action == UserAction::RenamesTheFolder) {
            QVERIFY(QDir().rename(folder, fixture.env().path("renamed")));
            folder = fixture.env().path("renamed");
        } else if (action == UserAction::SavesAtTheSourcesName) {
            QVERIFY(QFile::remove(wav));
            kept["song.wav"] = readAll(fixture.env().writeFile("music/song.wav", "the user's new take"));
        }
        if (action == UserAction::KillsTolvane) {
            DialogSeam::answerMessage(QMessageBox::Ok);
            DialogSeam::answerDialog([](QDialog&) { return int(QDialog::Accepted); });
            fixture.crashAndRestart();
        } else {
            shown = fixture.runToEnd(60000);
        }
        limit.reset();

        for (auto it = kept.cbegin(); it != kept.cend(); ++it)
            QCOMPARE(readAll(folder + "/" + it.key()), it.value());
        QVERIFY(QTest::qWaitFor([encoder] { return !QFile::exists(QString("/proc/%1/cmdline").arg(encoder))
            || readAll(QString("/proc/%1/cmdline").arg(encoder)).isEmpty(); }, 5000));
        QVERIFY2(shown.contains(message), qPrintable(shown));
        if (action != UserAction::KillsTolvane)
            QCOMPARE(fixture.window().lvwFiles()->rows().row(0).status, status);
        QStringList expected = kept.keys();
        if (status == QueueRow::Status::Green && !expected.contains("song.vqf"))
            expected << "song.vqf";
        expected.sort();
        QCOMPARE(filesIn(folder), expected);
        QCOMPARE(filesIn(fixture.env().path("tmp")), QStringList());
        if (status == QueueRow::Status::Green)
            QVERIFY(VqfReader::read(folder + "/song.vqf"));
        if (action == UserAction::TwoSourcesForOneVqf) {
            QCOMPARE(fixture.window().lvwFiles()->rows().row(1).status, QueueRow::Status::Red);
            QCOMPARE(EngineFixture::probeTags(folder + "/song.vqf")["title"].toString(), QString("from the WAV"));
            QVERIFY2(shown.contains("'" + folder + "/song.mp3': Not converted: '" + folder + "/song.wav'"), qPrintable(shown));
        }
    }

    void noLeftoversInAnyTemporaryFolder_data()
    {
        QTest::addColumn<bool>("soundVq");
        QTest::addColumn<QString>("tempFolder");
        for (const bool soundVq : {false, true}) {
            const char* encoder = soundVq ? "SoundVQ" : "NTT";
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
        QDir().mkpath(fixture.env().path("chosen"));
        fixture.context().tempFolder = tempFolder.isEmpty() ? QString() : fixture.env().path(tempFolder);
        fixture.queue(fixture.makeMp3("music/song.mp3", {"-b", "128"}));
        fixture.queue(fixture.makeWav("music/take.wav"));
        fixture.startRun();
        fixture.runToEnd();

        QCOMPARE(fixture.window().lvwFiles()->rows().row(0).status, QueueRow::Status::Green);
        QCOMPARE(fixture.window().lvwFiles()->rows().row(1).status, QueueRow::Status::Green);
        QCOMPARE(filesIn(fixture.env().path("music")), QStringList({"song.mp3", "song.vqf", "take.vqf", "take.wav"}));
        QCOMPARE(filesIn(fixture.env().path("tmp")), QStringList());
        QCOMPARE(filesIn(fixture.env().path("chosen")), QStringList());
    }

private:
    // Runs the batch with the fault in place; the message window's text, or
    // a null text when the row was skipped.
    static QString runWithFault(EngineFixture& fixture, Fault fault, const QString& folder)
    {
        std::unique_ptr<FileSizeLimit> limit;
        switch (fault) {
        case Fault::EncoderFails:
        case Fault::OldVqfAndEncoderFails:
            EngineFixture::setEncoderMode("fail");
            break;
        case Fault::EncoderHangsAndIsCancelled:
        case Fault::OldVqfAndCancelBeforeTheEncoderWrites:
            EngineFixture::setEncoderMode("hang");
            break;
        case Fault::EncoderCrashesHalfWay:
            EngineFixture::setEncoderMode("crash");
            break;
        case Fault::WholeVqfButExitCode3:
            EngineFixture::setEncoderMode("exit3");
            break;
        case Fault::ThirdOfTheStream:
            EngineFixture::setEncoderMode("truncated");
            break;
        case Fault::NoVqfAtAll:
            EngineFixture::setEncoderMode("not-vqf");
            break;
        case Fault::EmptyOutput:
            EngineFixture::setEncoderMode("empty");
            break;
        case Fault::TemporaryFolderMissing:
            fixture.context().tempFolder = fixture.env().path("missing");
            break;
        case Fault::EncoderMissing:
            QFile::remove(fixture.env().programFolder() + "/VQenc.exe");
            DialogSeam::answerMessage(QMessageBox::Ok);
            break;
        case Fault::DecodeCannotWrite:
            limit = std::make_unique<FileSizeLimit>(256 * 1024);
            break;
        case Fault::ReadOnlySourceFolder:
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            if (QFileInfo(folder + "/probe").dir().mkdir("probe")) {
                QDir(folder).rmdir("probe");
                QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
                QTest::qSkip("the account can write into a read-only folder", __FILE__, __LINE__);
                return QString();
            }
            break;
        default:
            break;
        }
        const bool skipExisting = fault != Fault::OldVqfAndEncoderFails && fault != Fault::OldVqfAndEncoderSucceeds
            && fault != Fault::OldVqfAndCancelBeforeTheEncoderWrites;
        fixture.startRun([skipExisting](BeforeConvertDialog& dialog) { dialog.chkSkipIfVQF->setChecked(skipExisting); });
        BatchDriver& driver = fixture.window().batchDriver();
        if (fault == Fault::EncoderHangsAndIsCancelled || fault == Fault::OldVqfAndCancelBeforeTheEncoderWrites) {
            QVERIFY_RETURN(QTest::qWaitFor([&] { return driver.tmrEncoding().isActive(); }, 20000));
            QVERIFY_RETURN(fixture.waitForEncoder());
            fixture.window().batchDriver().cancel();
        }
        if (fault == Fault::OptionsChangedMidRun) {
            QVERIFY_RETURN(fixture.waitForEncoder());
            fixture.context().svqPath = fixture.env().path("svq/SVQbatch.exe");
            fixture.window().ApplyEncoderLayout(1);
        }
        if (fault == Fault::EncoderMissing) {
            QTest::qWait(20);
            driver.tmrEncodingTick();
        }
        const QString shown = fixture.runToEnd(60000);
        if (fault == Fault::DecodeCannotWrite) {
            limit.reset();
            const auto boxes = DialogSeam::shown();
            QVERIFY_RETURN(std::any_of(boxes.begin(), boxes.end(), [](const DialogSeam::Shown& box) {
                return box.caption == "Error decoding" && box.text == "Error decoding MP3...  maybe disk full?";
            }));
        }
        if (fault == Fault::ReadOnlySourceFolder)
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return shown;
    }

    // Ends the program as a kill would, mid-decode or mid-encode, and starts
    // it again: the new start must leave the folders as they were before.
    static QString killDuringTheRun(EngineFixture& fixture, Fault fault)
    {
        EngineFixture::setEncoderMode("hang");
        fixture.startRun();
        BatchDriver& driver = fixture.window().batchDriver();
        if (fault == Fault::KilledWhileEncoding) {
            QVERIFY_RETURN(QTest::qWaitFor([&] { return driver.tmrEncoding().isActive(); }, 20000));
            QVERIFY_RETURN(fixture.waitForEncoder());
        } else {
            QVERIFY_RETURN(driver.tmrDecoding().isActive());
        }
        DialogSeam::answerMessage(QMessageBox::Ok);
        DialogSeam::answerDialog([](QDialog&) { return int(QDialog::Accepted); });
        // The user's own file at the name the run had used is not the run's.
        const auto savesAtTheTemporaryName = [&fixture] {
            QFile::remove(fixture.env().path("music/song.wav"));
            fixture.env().writeFile("music/song.wav", "the user's own file");
        };
        fixture.crashAndRestart(fault == Fault::KilledAndTheUserSavesAtTheTemporaryName
                ? std::function<void()>(savesAtTheTemporaryName)
                : std::function<void()>());
        return QString("");
    }
};

QTEST_MAIN(FaultTableTest)
#include "tst_fault_table.moc"
