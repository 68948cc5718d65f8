#pragma once

#include "update/FtpClient.h"
#include "update/UpdateQuery.h"
#include "update/UpdateStatusWindow.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>

class AppContext;
class DetachedLauncher;
class MinisignVerifier;
class QWidget;

// The auto-update that a page of the maker's site asks for: the two
// questions to the update service, the downloads into a staging folder, the
// check that every file arrived signed with the maker's key under its own
// name, their move into the program's folder and, on OK, the hand-over to
// the updater. Each step starts the next from the signal that ends it;
// nothing waits.
class AutoUpdate : public QObject {
    Q_OBJECT
public:
    struct Options {
        QUrl siteBase;
        // The running program, which the updater replaces.
        QString executablePath;
        QSize screenPixels;
        // Ends the program at once, skipping every shutdown step.
        std::function<void()> endProgram;
        // Ends a conversion in progress as closing the window does, before
        // the updater takes over: no encoder may outlive the program.
        std::function<void()> endRun;
        // Each request to the update service ends within this.
        std::chrono::milliseconds requestTimeout{30000};
        FtpClient::Limits downloadLimits;

        // The running application's values.
        static Options forApplication(const QUrl& siteBase);
    };

    AutoUpdate(AppContext& context, DetachedLauncher& launcher, QWidget* owner, Options options);
    ~AutoUpdate() override;

    // Starts the update and returns at once; it runs up to the offer to
    // install, which the user's OK takes up or, after a failure, declines
    // by closing the window. Ignored while an update runs.
    void run();
    // Ends a running update at once: the transfer stops, the staging folder
    // goes, the window closes and the panel comes back. The update writes
    // nothing after this, so it may come just before the log is rotated.
    void cancel();
    // From the start until the offer to install or a cancel.
    bool running() const;

    UpdateStatusWindow* window() const { return window_; }

signals:
    // Hide the browser and show labelText in its place.
    void browserHideRequested(const QString& labelText);
    // The update window was closed without an installation.
    void panelShowRequested();
    // The update window closed after a failure whose cause went to the
    // messages: time to show them.
    void messagesWaiting();

private:
    enum class Step { Idle, AskingQuestion, ListingFiles, Downloading, Offered };
    enum class Outcome { ReadyToInstall, Refused, Unreachable, Cancelled };

    void setUpdateStatus(const QString& text);
    void onAnswer(const QString& text);
    void onQueryFailed(const QString& reason);
    void askForFileList(const QString& question);
    void startDownloads(const QStringList& files);
    void downloadNext();
    void onTransferFinished(bool ok, const QString& reason);
    void finalCheck(bool downloadsComplete);
    // Where every way of the update ends.
    void end(Outcome outcome);
    // Where downloads wait inside the program's folder until all verify.
    QString stagingFolder() const;
    QString stagedFile(const QString& name) const;
    QStringList stagedUpdateFiles() const;
    bool updateFilesVerify(const QStringList& files) const;
    // Whether name's signature holds and names it and the update's version;
    // the first file checked sets that version.
    bool fileVerifies(const MinisignVerifier& verifier, const QString& name, QString& version) const;
    bool refuse(const QString& name, const QString& reason) const;
    // Logs why the update failed and keeps it for the message window.
    void reportFailure(const QString& text) const;
    bool moveIntoProgramFolder(const QStringList& files) const;
    void cmdOKClick();
    void install();
    QString programFile(const QString& name) const;
    QString runningProgramPath() const;

    AppContext& context_;
    DetachedLauncher& launcher_;
    Options options_;
    QPointer<UpdateStatusWindow> window_;
    FtpClient ftp_;
    UpdateQuery query_;
    Step step_ = Step::Idle;
    QStringList files_;
    // The entry of files_ after the one being downloaded.
    qsizetype nextFile_ = 0;
    bool readyToInstall_ = false;
};
