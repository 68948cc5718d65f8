/*
 * Sets up an engine test environment around one chosen encoder: either the built-in one, or the
 * test encoder programs copied in under the names the program looks for. Settings and environment
 * variables are pointed at that encoder. With Host::Window the fixture starts the main window, and
 * helpers queue files, run a conversion by answering its dialogs and wait for it to end. Otherwise
 * only the encoder settings are loaded. Process helpers read /proc to find encoder processes below
 * the test process, and crashAndRestart strands the old window so that the next start must deal
 * with its leftover encoder.
 */
#include "EngineFixture.h"

#include "TestFiles.h"
#include "TestWav.h"

#include "shell/MessageWindow.h"
#include "engine/BatchDriver.h"
#include "shell/BeforeConvertDialog.h"
#include "engine/EncoderSettings.h"
#include "queue/QueueList.h"
#include "queue/QueueModel.h"
#include "queue/FileQueue.h"
#include "shell/MainWindow.h"
#include "shell/Startup.h"

#include <QDataStream>
#include <QDialog>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QtEndian>

#include <cmath>

namespace {
QString encoderFolder()
{
    return qEnvironmentVariable("TOLVANE_TEST_ENCODERS");
}

// A living process's parent; 0 for one that is gone or a zombie.
qint64 parentOf(qint64 pid)
{
    // After the command name in parentheses, /proc/<pid>/stat gives the state and then the parent
    // pid.
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray fields = stat.readAll();
    // Searches from the last ')' because the command name may itself contain ')' or spaces, then
    // +2 skips the ") ".
    const QList<QByteArray> after = fields.mid(fields.lastIndexOf(')') + 2).split(' ');
    return after.size() < 2 || after[0] == "Z" ? 0 : after[1].toLongLong();
}

void installEncoder(const QString& built, const QString& target)
{
    // QFile::copy does not overwrite an existing file, so any old copy is removed first. The owner
    // execute bit is then added so the copy can be started.
    QFile::remove(target);
    QFile::copy(encoderFolder() + "/" + built, target);
    QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::ExeOwner);
}

}

// This is the name each encoder's command line carries; encoderProcesses searches for it in /proc.
EngineFixture::EngineFixture(Encoder encoder, Host host)
    : encoderName_(encoder == Encoder::Own ? "tolvane-twinvq" : encoder == Encoder::Ntt ? "VQenc.exe" : "SVQbatch.exe")
{
    SettingsStore& settings = env_.settings();
    env_.seedNormalStart();
    settings.save("Settings", "CheckSVQAtStartup", "No");
    settings.save("Settings", "IdleProcess", "0");
    // The classic run, one file at a time; tests of several at once say so.
    settings.save("Settings", "ConcurrentFiles", "1");
    if (encoder == Encoder::Own) {
        env_.installOwnEncoder();
        settings.save("Settings", "UseEncoder", "2");
    } else {
        installEncoder("test_ntt_encoder", env_.programFolder() + "/VQenc.exe");
        const QString svq = env_.path("svq/SVQbatch.exe");
        QDir().mkpath(env_.path("svq"));
        installEncoder("test_svq_encoder", svq);
        settings.save("Settings", "svqbatchpath", svq);
        // UseEncoder is "2" for the built-in encoder, "1" for svq and "0" for ntt.
        settings.save("Settings", "UseEncoder", encoder == Encoder::SoundVq ? "1" : "0");
    }
    ScopedEnvironment& variables = env_.variables();
    variables.set("TOLVANE_TEST_ENCODER_LOG", encoderLog().toUtf8());
    variables.set("TOLVANE_TEST_ENCODER_STEP_MS", "20");
    // Unsetting the mode keeps any value from the test runner's environment from reaching the
    // encoders.
    variables.unset("TOLVANE_TEST_ENCODER_MODE");
    // The system temporary folder takes the SoundVQ script; keep it inside the test.
    QDir().mkpath(env_.path("tmp"));
    variables.set("TMPDIR", env_.path("tmp").toUtf8());
    // The window host starts the main window and returns early; only the headless host loads
    // EncoderSettings directly.
    if (host == Host::Window) {
        window_ = env_.startMainWindow();
        return;
    }
    EncoderSettings::load(env_.newContext());
}

QString EngineFixture::windowsEncoderFolder()
{
    const QString folder = encoderFolder() + "/windows";
    // Returns empty when no Windows build of the test encoders is present, so callers can skip.
    return QFile::exists(folder + "/test_ntt_encoder.exe") ? folder : QString();
}

void EngineFixture::installWindowsEncoders()
{
    installEncoder("windows/test_ntt_encoder.exe", env_.programFolder() + "/VQenc.exe");
    installEncoder("windows/test_svq_encoder.exe", env_.path("svq/SVQbatch.exe"));
}

void EngineFixture::addEncoderRows()
{
    QTest::addColumn<bool>("soundVq");
    QTest::newRow("NTT encoder") << false;
    QTest::newRow("SoundVQ encoder") << true;
}

EngineFixture::~EngineFixture()
{
    // Aborts any running batch before the window is destroyed.
    if (window_)
        window_->batchDriver().abortForShutdown();
}

QString EngineFixture::makeWav(const QString& relative, int milliseconds, int channels, int rate) const
{
    // Dividing by 1000.0 keeps fractions, so 1500 gives 1.5 seconds of tone.
    return env_.writeFile(relative, TestWav::pcm16(channels, rate, TestWav::tone(channels, rate, milliseconds / 1000.0)));
}

QString EngineFixture::makeMp3(const QString& relative, const QStringList& lameOptions, int milliseconds) const
{
    // The WAV source lies beside the mp3 under a ".source.wav" suffix and is removed after
    // encoding.
    const QString wav = makeWav(relative + ".source.wav", milliseconds);
    const QString mp3 = env_.path(relative);
    encodeMp3(wav, mp3, lameOptions);
    QFile::remove(wav);
    return mp3;
}

QStringList EngineFixture::makeSourcePairs(int pairs) const
{
    QStringList sources;
    for (int i = 0; i < pairs; ++i) {
        // Two pairs give take 0, song 0, take 1, song 1: each a 1.5 s WAV followed by a 1.5 s 128
        // kbps mp3.
        sources << makeWav(QString("music/take %1.wav").arg(i), 1500);
        sources << makeMp3(QString("music/song %1.mp3").arg(i), {"-b", "128"}, 1500);
    }
    return sources;
}

QStringList EngineFixture::entriesIn(const QString& folder)
{
    // Hidden entries and folders are included, so that leftover temporary files show up.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

QMap<QString, QByteArray> EngineFixture::contentsOf(const QStringList& paths)
{
    QMap<QString, QByteArray> contents;
    for (const QString& path : paths)
        contents.insert(path, readAll(path));
    return contents;
}

QJsonObject EngineFixture::probeTags(const QString& path)
{
    QProcess ffprobe;
    ffprobe.start("ffprobe", {"-v", "error", "-show_entries", "format_tags", "-of", "json", path});
    ffprobe.waitForFinished(30000);
    // A missing key at any level yields an empty object, so a failed probe returns no tags.
    return QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object()["format"].toObject()["tags"].toObject();
}

void EngineFixture::queue(const QString& path)
{
    window_->fileQueue().addFileToQueue(path);
}

void EngineFixture::startRun(const std::function<void(BeforeConvertDialog&)>& setUp)
{
    // Registers the answer before the click that opens the dialog. setUp may change the dialog
    // before OK is pressed.
    env_.dialogs().answerDialog([setUp](QDialog& dialog) {
        auto& convert = static_cast<BeforeConvertDialog&>(dialog);
        if (setUp)
            setUp(convert);
        convert.cmdOKClick();
        return int(QDialog::Accepted);
    });
    window_->cmdEncode()->click();
}

QString EngineFixture::runToEnd(int timeoutMs)
{
    QString shown;
    // Records the text of the message shown when the run ends; it stays empty if no message
    // appears.
    env_.dialogs().answerDialog([&shown](QDialog& dialog) {
        shown = static_cast<MessageWindow&>(dialog).text();
        return int(QDialog::Accepted);
    });
    if (!QTest::qWaitFor([this] { return !window_->batchDriver().running(); }, timeoutMs))
        qWarning("the run did not end within %d ms", timeoutMs);
    return shown;
}

QString EngineFixture::stateOf(int row) const
{
    return window_->lvwFiles()->rows().row(row).state;
}

QList<qint64> EngineFixture::encoderProcesses() const
{
    return descendantsNamed(encoderName_);
}

qint64 EngineFixture::encoderPid() const
{
    for (const qint64 pid : encoderProcesses()) {
        // Returns the first encoder that is a direct child of the test process, or 0 if none is.
        if (parentOf(pid) == QCoreApplication::applicationPid())
            return pid;
    }
    return 0;
}

QList<qint64> EngineFixture::descendantsNamed(const QString& name)
{
    QMap<qint64, qint64> parents;
    QMap<qint64, QByteArray> commands;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // Non-numeric entries give 0 and are skipped, as are processes that are gone and zombies.
        const qint64 parent = entry.toLongLong() > 0 ? parentOf(entry.toLongLong()) : 0;
        if (parent == 0)
            continue;
        parents.insert(entry.toLongLong(), parent);
        QFile cmdline("/proc/" + entry + "/cmdline");
        if (cmdline.open(QIODevice::ReadOnly))
            commands.insert(entry.toLongLong(), cmdline.readAll());
    }
    QList<qint64> found;
    for (auto process = parents.constBegin(); process != parents.constEnd(); ++process) {
        // The name may match anywhere in the NUL-separated command line, including the path or the
        // arguments.
        if (!commands.value(process.key()).contains(name.toUtf8()))
            continue;
        // Walks up through the recorded parents until pid 1 or an unknown pid, which gives 0, and
        // keeps the process if the chain reaches the test process.
        for (qint64 up = process.value(); up > 1; up = parents.value(up, 0)) {
            if (up == QCoreApplication::applicationPid()) {
                found.append(process.key());
                break;
            }
        }
    }
    return found;
}

bool EngineFixture::waitForEncoder(int timeoutMs)
{
    return QTest::qWaitFor([this] { return !encoderProcesses().isEmpty(); }, timeoutMs);
}

void EngineFixture::crashAndRestart(const std::function<void()>& meanwhile)
{
    // A crashed program handles no event again: its run goes where no event
    // reaches it. Its encoder lives on here (the test process lives), as it
    // would if its death signal were lost: the next start must end it.
    auto* nowhere = new QThread;
    // The thread is never started, so nothing delivers the driver's events or timers from now on.
    window_->batchDriver().moveToThread(nowhere);
    // Deliberately leaked: a crashed program runs no destructors.
    window_->hide();
    (void)window_.release();
    if (meanwhile)
        meanwhile();
    window_ = env_.startMainWindow();
}

QString EngineFixture::logText()
{
    // Reads the log file the current context is writing.
    return QString::fromUtf8(readAll(env_.context().log().livePath()));
}
