#pragma once

#include "TestEnvironment.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>

#include <functional>
#include <QString>

#include <memory>

class BatchDriver;
class MainWindow;

// A started main window over a temporary program folder that holds the
// test encoders under the names the program runs them by, or only
// Tolvane's own encoder as built.
class EngineFixture {
public:
    enum class Encoder { Ntt, SoundVq, Own };

    // What the engine runs under: the real main window, or no window at all
    // (the engine is then driven through a host of the test's own).
    enum class Host { Window, None };
    explicit EngineFixture(Encoder encoder, Host host = Host::Window);
    // A data column "soundVq" with a row for each encoder.
    static void addEncoderRows();
    ~EngineFixture();

    // Puts the test encoders built as Windows programs in place of the
    // native ones, so the program runs them through wine.
    void installWindowsEncoders();
    // Where installWindowsEncoders takes them from; empty when they were not built.
    static QString windowsEncoderFolder();

    TestEnvironment& env() { return env_; }
    MainWindow& window() { return *window_; }
    AppContext& context() { return env_.context(); }

    // A canonical 16-bit PCM WAV of the given length.
    QString makeWav(const QString& relative, int milliseconds = 500, int channels = 2, int rate = 44100) const;
    // An MP3 made from a fresh WAV by lame, with the given lame options.
    QString makeMp3(const QString& relative, const QStringList& lameOptions, int milliseconds = 500) const;
    // WAV and MP3 sources of 1.5 s in "music", a pair for each count.
    QStringList makeSourcePairs(int pairs) const;
    // A folder's entries by name, hidden ones and folders too: the run's
    // temporary files and folders are hidden.
    static QStringList entriesIn(const QString& folder);
    static QMap<QString, QByteArray> contentsOf(const QStringList& paths);
    // The tags ffprobe reads from a file.
    static QJsonObject probeTags(const QString& path);

    void queue(const QString& path);
    // Opens the conversion dialog, sets it up through the callback and
    // presses Continue.
    void startRun(const std::function<void(class BeforeConvertDialog&)>& setUp = {});
    // Waits until the run is over; returns the text the message window
    // showed at the end (empty when none opened).
    QString runToEnd(int timeoutMs = 20000);
    // What a row's conversion is doing, as the list tells assistive
    // technology.
    QString stateOf(int row) const;
    QString logText();

    QString encoderLog() const { return env_.path("encoder.log"); }
    static void setEncoderMode(const QByteArray& mode) { qputenv("TOLVANE_TEST_ENCODER_MODE", mode); }
    // Waits until an encoder of the run runs.
    bool waitForEncoder(int timeoutMs = 10000);
    // The running processes of the fixture's encoder, started by this
    // program, wine's included.
    QList<qint64> encoderProcesses() const;
    static QList<qint64> descendantsNamed(const QString& name);
    // The encoder process the run started itself (wine's loader under
    // wine); 0 when none runs.
    qint64 encoderPid() const;
    // Ends the window as a crash would: nothing of the shutdown runs, and the
    // encoder is left running. A new start over the same folders follows.
    void crashAndRestart(const std::function<void()>& meanwhile = {});

private:
    QString encoderName_;
    TestEnvironment env_;
    std::unique_ptr<MainWindow> window_;
};
