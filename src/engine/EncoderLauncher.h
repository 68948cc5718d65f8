#pragma once

#include <QString>

#include <memory>

class AppContext;
class EncoderProcess;
class MainWindow;
class QTimer;

// Starts the chosen encoder for the current entry and watches it: whether
// it still runs, its progress, and killing it on cancel.
class EncoderLauncher {
public:
    EncoderLauncher(AppContext& context, MainWindow& window, QTimer& tmrEncoding);
    ~EncoderLauncher();

    void LaunchEncoder();
    bool isRunning() const;
    // Shows the SoundVQ encoder's progress from its window title.
    void showProgress();
    void terminate();
    qint64 EncoderTaskId() const { return taskId_; }
    // Whether the last launch started a process.
    bool startedThisEntry() const { return started_; }

    // Where the SoundVQ script goes: the temporary folder, or the system's
    // when temporary files go beside the sources.
    static QString scriptPath(const QString& tempFolder);

private:
    bool startSoundVq(bool idle);
    bool startNtt(bool idle);
    void reportNotFound();
    void prepareStatusWindow();

    AppContext& context_;
    MainWindow& window_;
    QTimer& tmrEncoding_;
    std::unique_ptr<EncoderProcess> process_;
    qint64 taskId_ = 0;
    bool started_ = false;
};
