#pragma once

#include <QObject>
#include <QProcess>
#include <QStringList>

#include <memory>

class EncoderWindows;

// One external encoder process. A Windows executable (a file starting with
// "MZ") is run through wine, with its path arguments in the form wine maps
// to the same files; a native one directly. Never through a shell.
class EncoderProcess : public QObject {
    Q_OBJECT
public:
    explicit EncoderProcess(QObject* parent = nullptr);
    ~EncoderProcess() override;

    static bool isWindowsExecutable(const QString& program);

    // Before start: the encoder's output comes line by line through
    // outputLine, and its last line of errors stays for errorLine, instead
    // of both going to ours.
    void keepOutput();
    // "/home/a/b.wav" becomes "Z:\home\a\b.wav".
    static QString toWinePath(const QString& path);

    // Starts the program with its arguments; pathArguments names which
    // arguments are file paths. With idle set, the process runs at the
    // lowest scheduling priority. Without showWindow its windows are kept
    // minimised; with it they show without taking the keyboard focus. False
    // with a description when it could not be started.
    bool start(const QString& program, QStringList arguments, const QList<int>& pathArguments, bool idle,
        bool showWindow);
    QString errorDescription() const { return error_; }
    qint64 processId() const { return processId_; }
    bool isRunning() const;
    // Ended by a signal (a crash; under wine an unhandled exception ends the
    // program with an error code instead) or with an exit code other than 0.
    bool endedWithError() const;
    // Killed, or ended by a signal it did not handle.
    bool endedBySignal() const;
    int exitCode() const;
    // The last line the encoder wrote to its error output, once kept.
    QString errorLine() const;
    // Ends the encoder and what it started in its process group.
    void kill();
    // Asks the encoder to end, which lets it clean up after itself; kills
    // it when it has not ended within a few seconds.
    void terminate();
    // Puts right what the window manager did to the encoder's windows since
    // the last call (see EncoderWindows); called while the encoder runs.
    void enforceWindowState();

signals:
    // The process has ended, by itself or killed.
    void ended();
    void outputLine(const QByteArray& line);

private:
    void readOutput();
    void readErrors();

    QProcess process_;
    QString error_;
    // The end of the error output, enough for its last line.
    QByteArray errors_;
    qint64 processId_ = 0;
    std::unique_ptr<EncoderWindows> windows_;
};
