#include "update/AutoUpdate.h"

#include "core/AppContext.h"
#include "core/Product.h"
#include "platform/DetachedLauncher.h"
#include "update/MinisignVerifier.h"
#include "update/TrustedComment.h"
#include "update/UpdateInfoAnswer.h"
#include "update/UpdateQuery.h"
#include "update/UpdateSettings.h"
#include "update/UpdateStatusWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QVersionNumber>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {
const QString kNewProgram = QStringLiteral("tolvane-update.exe");
const QString kUpdater = QStringLiteral("aupdate.exe");
const QString kSignatureSuffix = QStringLiteral(".minisig");
const QString kStagingFolder = QStringLiteral("update-download");
const QString kServicePath = QStringLiteral("/tolvane/autoupdate.php3");
const QString kCannotRunUpdater = QStringLiteral("Cannot run updater... please update manually!");
const QString kServerUnreachable = QStringLiteral("Cannot reach the update server... please try again later!");
// The user puts the encoders in place; no update may replace them.
const QStringList kUserSuppliedFiles = {QStringLiteral("VQenc.exe"), QStringLiteral("SVQbatch.exe")};

// Run bits for whoever may read the file.
void grantRunBits(const QString& path)
{
    QFile::Permissions permissions = QFile::permissions(path) | QFile::ExeOwner | QFile::ExeUser;
    if (permissions.testFlag(QFile::ReadGroup))
        permissions |= QFile::ExeGroup;
    if (permissions.testFlag(QFile::ReadOther))
        permissions |= QFile::ExeOther;
    QFile::setPermissions(path, permissions);
}
}

AutoUpdate::Options AutoUpdate::Options::forApplication(const QUrl& siteBase)
{
    Options options;
    options.siteBase = siteBase;
    options.executablePath = QCoreApplication::applicationFilePath();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        options.screenPixels = screen->size();
    options.endProgram = [] { std::_Exit(EXIT_SUCCESS); };
    return options;
}

AutoUpdate::AutoUpdate(AppContext& context, DetachedLauncher& launcher, QWidget* owner, Options options)
    : context_(context)
    , launcher_(launcher)
    , options_(std::move(options))
    , window_(new UpdateStatusWindow(owner))
    , query_(options_.siteBase, options_.requestTimeout)
{
    ftp_.setPassword(UpdateSettings(context_.settings()).anonymousPassword());
    ftp_.setLimits(options_.downloadLimits);
    connect(&ftp_, &FtpClient::progress, this, &AutoUpdate::setUpdateStatus);
    connect(&ftp_, &FtpClient::finished, this, &AutoUpdate::onTransferFinished);
    connect(&query_, &UpdateQuery::answered, this, &AutoUpdate::onAnswer);
    connect(&query_, &UpdateQuery::failed, this, &AutoUpdate::onQueryFailed);
    connect(window_, &UpdateStatusWindow::okClicked, this, &AutoUpdate::cmdOKClick);
    connect(window_, &UpdateStatusWindow::cancelClicked, this, &AutoUpdate::cancel);
    connect(window_, &UpdateStatusWindow::dismissed, this, &AutoUpdate::panelShowRequested);
}

AutoUpdate::~AutoUpdate()
{
    delete window_;
}

void AutoUpdate::run()
{
    if (running())
        return;
    step_ = Step::AskingQuestion;
    emit browserHideRequested(QStringLiteral("Autoupdate in progress... please wait patiently!"));
    setUpdateStatus(QStringLiteral("Sending update command to server..."));
    query_.fetch(kServicePath + QStringLiteral("?getupdateinfo=1"));
}

void AutoUpdate::cancel()
{
    if (running())
        end(Outcome::Cancelled);
}

bool AutoUpdate::running() const
{
    return step_ == Step::AskingQuestion || step_ == Step::ListingFiles || step_ == Step::Downloading;
}

void AutoUpdate::setUpdateStatus(const QString& text)
{
    window_->setUpdateStatus(text);
}

void AutoUpdate::onAnswer(const QString& text)
{
    if (step_ == Step::AskingQuestion)
        askForFileList(text);
    else if (step_ == Step::ListingFiles)
        startDownloads(UpdateQuery::fileList(text));
}

void AutoUpdate::onQueryFailed(const QString& reason)
{
    reportFailure(QStringLiteral("Auto-update stopped: ") + reason);
    end(Outcome::Unreachable);
}

void AutoUpdate::askForFileList(const QString& question)
{
    step_ = Step::ListingFiles;
    const QString fragment
        = UpdateInfoAnswer(context_.settings(), options_.executablePath, options_.screenPixels).fragmentFor(question);
    setUpdateStatus(QStringLiteral("Getting list of files to update..."));
    // The fragment follows the "1" directly: that is what the service expects.
    query_.fetch(
        kServicePath + QStringLiteral("?getupdateexe=1") + fragment + QStringLiteral("&ver=") + Product::kVersion);
}

void AutoUpdate::startDownloads(const QStringList& files)
{
    step_ = Step::Downloading;
    window_->show();
    // A new program left by an earlier attempt must not outlive a failed one.
    QFile::remove(programFile(kNewProgram));
    // Nothing left from an earlier, interrupted run may pass the final check.
    QDir(stagingFolder()).removeRecursively();
    QDir().mkpath(stagingFolder());
    files_ = files;
    nextFile_ = 0;
    downloadNext();
}

// Entries other than "ftp://" URLs are skipped. Files created in the
// staging folder carry no run bits.
void AutoUpdate::downloadNext()
{
    while (nextFile_ < files_.size()) {
        const QString& url = files_[nextFile_++];
        setUpdateStatus(QStringLiteral("Downloading file ") + QString::number(nextFile_));
        if (ftp_.download(url, stagedFile(url.mid(url.lastIndexOf(QLatin1Char('/')) + 1))))
            return;
    }
    finalCheck(true);
}

void AutoUpdate::onTransferFinished(bool ok, const QString& reason)
{
    if (step_ != Step::Downloading)
        return;
    if (ok)
        return downloadNext();
    reportFailure(QStringLiteral("Auto-update could not download %1: %2").arg(files_[nextFile_ - 1], reason));
    finalCheck(false);
}

// Only a wholly verified update reaches the program's folder; the staging
// folder goes in every case.
void AutoUpdate::finalCheck(bool downloadsComplete)
{
    const QStringList files = stagedUpdateFiles();
    const bool verified = downloadsComplete && updateFilesVerify(files) && moveIntoProgramFolder(files);
    end(verified ? Outcome::ReadyToInstall : Outcome::Refused);
}

// Nothing the transfer or the service still sends reaches the update after
// this. A cancelled update leaves no window; any other waits for OK.
void AutoUpdate::end(Outcome outcome)
{
    query_.cancel();
    ftp_.abort();
    QDir(stagingFolder()).removeRecursively();
    if (outcome == Outcome::Cancelled) {
        step_ = Step::Idle;
        context_.log().writeLog(QStringLiteral("Auto-update cancelled"));
        window_->hide();
        emit panelShowRequested();
        return;
    }
    step_ = Step::Offered;
    readyToInstall_ = outcome == Outcome::ReadyToInstall;
    window_->show();
    if (readyToInstall_)
        setUpdateStatus(QStringLiteral("Click OK to begin installation of auto-update"));
    else
        setUpdateStatus(outcome == Outcome::Unreachable ? kServerUnreachable : kCannotRunUpdater);
    window_->enableOk();
}

QString AutoUpdate::stagingFolder() const
{
    return programFile(kStagingFolder);
}

QString AutoUpdate::stagedFile(const QString& name) const
{
    return stagingFolder() + QLatin1Char('/') + name;
}

// The downloaded files other than signatures, hidden ones included.
QStringList AutoUpdate::stagedUpdateFiles() const
{
    QStringList files = QDir(stagingFolder()).entryList(QDir::Files | QDir::Hidden);
    files.removeIf([](const QString& name) { return name.endsWith(kSignatureSuffix); });
    return files;
}

// Both programs are there, and every file is signed with the maker's key:
// any unsigned one could replace a program file that is run later.
bool AutoUpdate::updateFilesVerify(const QStringList& files) const
{
    for (const QString& name : {kNewProgram, kUpdater}) {
        if (!files.contains(name))
            return refuse(name, QStringLiteral("missing"));
    }
    const MinisignVerifier verifier(UpdateSettings(context_.settings()).publicKey());
    // The new program's signature sets the update's version.
    QStringList ordered = files;
    ordered.move(ordered.indexOf(kNewProgram), 0);
    QString version;
    for (const QString& name : ordered) {
        if (!fileVerifies(verifier, name, version))
            return false;
    }
    // The service offers only newer versions; an older one is a replay.
    if (QVersionNumber::fromString(version) <= QVersionNumber::fromString(Product::kVersion))
        return refuse(kNewProgram, QStringLiteral("version %1 is not newer than %2").arg(version, Product::kVersion));
    return true;
}

bool AutoUpdate::fileVerifies(const MinisignVerifier& verifier, const QString& name, QString& version) const
{
    if (kUserSuppliedFiles.contains(name, Qt::CaseInsensitive))
        return refuse(name, QStringLiteral("the user supplies this file"));
    const QString path = stagedFile(name);
    QString reason;
    QString comment;
    if (!verifier.verify(path, path + kSignatureSuffix, &reason, &comment))
        return refuse(name, reason);
    const auto seal = TrustedComment::parse(comment);
    if (!seal)
        return refuse(name, QStringLiteral("the signature names no file and version: ") + comment);
    if (seal->fileName() != name)
        return refuse(name, QStringLiteral("signed as ") + seal->fileName());
    if (version.isEmpty())
        version = seal->version();
    if (seal->version() != version)
        return refuse(name, QStringLiteral("signed for version %1, not %2").arg(seal->version(), version));
    return true;
}

bool AutoUpdate::refuse(const QString& name, const QString& reason) const
{
    reportFailure(QStringLiteral("Auto-update refused %1: %2").arg(name, reason));
    return false;
}

// The programs become runnable only now that they are verified. A rename
// replaces an existing file atomically, so each program file is whole,
// either the old one or the verified new one.
bool AutoUpdate::moveIntoProgramFolder(const QStringList& files) const
{
    grantRunBits(stagedFile(kNewProgram));
    grantRunBits(stagedFile(kUpdater));
    for (const QString& name : files) {
        std::error_code failure;
        std::filesystem::rename(QFile::encodeName(stagedFile(name)).toStdString(),
            QFile::encodeName(programFile(name)).toStdString(), failure);
        if (failure) {
            reportFailure(QStringLiteral("Auto-update could not install %1: %2")
                              .arg(name, QString::fromStdString(failure.message())));
            return false;
        }
    }
    return true;
}

// The window's text says that the update failed; the message window, shown
// once the user has read it, says why.
void AutoUpdate::reportFailure(const QString& text) const
{
    context_.log().writeLog(text);
    context_.messages().addMessage(text, true);
}

void AutoUpdate::cmdOKClick()
{
    if (step_ != Step::Offered)
        return;
    if (readyToInstall_) {
        install();
        return;
    }
    window_->close();
    emit messagesWaiting();
}

void AutoUpdate::install()
{
    if (options_.endRun)
        options_.endRun();
    // Closed off as at a clean shutdown, so the restarted program reports no crash.
    context_.log().rotateLog();
    context_.settings().set<Setting::UpdateOldProgram>(runningProgramPath());
    context_.settings().set<Setting::UpdateNewProgram>(programFile(kNewProgram));
    setUpdateStatus(QStringLiteral("Files downloaded... restarting now"));
    if (!launcher_.startDetached(programFile(kUpdater))) {
        readyToInstall_ = false;
        setUpdateStatus(kCannotRunUpdater);
        return;
    }
    options_.endProgram();
}

QString AutoUpdate::programFile(const QString& name) const
{
    return context_.paths().programFolder() + QLatin1Char('/') + name;
}

QString AutoUpdate::runningProgramPath() const
{
    const QFileInfo program(options_.executablePath);
    const QString real = program.canonicalFilePath();
    return real.isEmpty() ? program.absoluteFilePath() : real;
}
