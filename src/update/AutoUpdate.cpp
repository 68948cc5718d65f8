#include "update/AutoUpdate.h"

#include "platform/ProcessLauncher.h"
#include "shell/AppContext.h"
#include "shell/Product.h"
#include "update/MinisignVerifier.h"
#include "update/UpdateInfoAnswer.h"
#include "update/UpdateQuery.h"
#include "update/UpdateSettings.h"
#include "update/UpdateStatusWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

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

AutoUpdate::AutoUpdate(AppContext& context, QWidget* owner, Options options)
    : context_(context), options_(std::move(options)), window_(new UpdateStatusWindow(owner))
{
    ftp_.setPassword(UpdateSettings(context_.settings()).anonymousPassword());
    ftp_.setLimits(options_.downloadLimits);
    connect(&ftp_, &FtpClient::progress, this, &AutoUpdate::SetUpdateStatus);
    connect(window_, &UpdateStatusWindow::okClicked, this, &AutoUpdate::cmdOKClick);
    connect(window_, &UpdateStatusWindow::dismissed, this, &AutoUpdate::panelShowRequested);
}

AutoUpdate::~AutoUpdate()
{
    delete window_;
}

void AutoUpdate::RunAutoUpdate()
{
    emit browserHideRequested(QStringLiteral("Autoupdate in progress... please wait patiently!"));
    SetUpdateStatus(QStringLiteral("Sending update command to server..."));
    UpdateQuery query(options_.siteBase, options_.requestTimeout);
    const auto information = query.fetchText(kServicePath + QStringLiteral("?getupdateinfo=1"));
    if (!information)
        return endWithoutUpdate(kServerUnreachable, query.lastError());
    const QString fragment = UpdateInfoAnswer(context_.settings(), options_.executablePath, options_.screenPixels)
                                 .fragmentFor(*information);

    SetUpdateStatus(QStringLiteral("Getting list of files to update..."));
    // The fragment follows the "1" directly: that is what the service expects.
    const auto list = query.fetchText(
        kServicePath + QStringLiteral("?getupdateexe=1") + fragment + QStringLiteral("&ver=") + Product::kVersion);
    if (!list)
        return endWithoutUpdate(kServerUnreachable, query.lastError());

    window_->show();
    // A new program left by an earlier attempt must not outlive a failed one.
    QFile::remove(programFile(kNewProgram));
    // Nothing left from an earlier, interrupted run may pass the final check.
    QDir(stagingFolder()).removeRecursively();
    QDir().mkpath(stagingFolder());
    finalCheck(downloadAll(UpdateQuery::fileList(*list)));
}

void AutoUpdate::SetUpdateStatus(const QString& text)
{
    window_->SetUpdateStatus(text);
}

// Whether every listed "ftp://" file arrived in the staging folder; other
// entries are skipped. Files created there carry no run bits.
bool AutoUpdate::downloadAll(const QStringList& files)
{
    for (qsizetype index = 0; index < files.size(); ++index) {
        SetUpdateStatus(QStringLiteral("Downloading file ") + QString::number(index + 1));
        const QString& url = files[index];
        const QString localPath = stagedFile(url.mid(url.lastIndexOf(QLatin1Char('/')) + 1));
        if (!ftp_.FtpDownload(url, localPath))
            continue;
        waitForTransfer();
        if (!ftp_.succeeded()) {
            context_.log().WriteLog(QStringLiteral("Auto-update could not download %1: %2").arg(url, ftp_.failureReason()));
            return false;
        }
    }
    return true;
}

void AutoUpdate::waitForTransfer()
{
    QEventLoop loop;
    connect(&ftp_, &FtpClient::finished, &loop, &QEventLoop::quit);
    if (!ftp_.transferDone())
        loop.exec();
}

// Only a wholly verified update reaches the program's folder; the staging
// folder goes in every case.
void AutoUpdate::finalCheck(bool downloadsComplete)
{
    const QStringList files = stagedUpdateFiles();
    readyToInstall_ = downloadsComplete && updateFilesVerify(files) && moveIntoProgramFolder(files);
    QDir(stagingFolder()).removeRecursively();
    SetUpdateStatus(readyToInstall_ ? QStringLiteral("Click OK to begin installation of auto-update") : kCannotRunUpdater);
    window_->enableOk();
    QCoreApplication::processEvents();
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
        if (!files.contains(name)) {
            context_.log().WriteLog(QStringLiteral("Auto-update refused %1: missing").arg(name));
            return false;
        }
    }
    const MinisignVerifier verifier(UpdateSettings(context_.settings()).publicKey());
    for (const QString& name : files) {
        const QString path = stagedFile(name);
        QString reason;
        if (!verifier.verify(path, path + kSignatureSuffix, &reason)) {
            context_.log().WriteLog(QStringLiteral("Auto-update refused %1: %2").arg(name, reason));
            return false;
        }
    }
    return true;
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
            context_.log().WriteLog(QStringLiteral("Auto-update could not install %1: %2")
                                        .arg(name, QString::fromStdString(failure.message())));
            return false;
        }
    }
    return true;
}

void AutoUpdate::endWithoutUpdate(const QString& message, const QString& logText)
{
    context_.log().WriteLog(QStringLiteral("Auto-update stopped: ") + logText);
    readyToInstall_ = false;
    window_->show();
    SetUpdateStatus(message);
    window_->enableOk();
}

void AutoUpdate::cmdOKClick()
{
    if (readyToInstall_)
        install();
    else
        window_->close();
}

void AutoUpdate::install()
{
    // Closed off as at a clean shutdown, so the restarted program reports no crash.
    context_.log().RotateLog();
    context_.settings().save(QStringLiteral("AutoUpdate"), QStringLiteral("AppPath"), runningProgramPath());
    context_.settings().save(QStringLiteral("AutoUpdate"), QStringLiteral("NewAppPath"), programFile(kNewProgram));
    SetUpdateStatus(QStringLiteral("Files downloaded... restarting now"));
    if (!ProcessLauncher::startDetached(programFile(kUpdater))) {
        readyToInstall_ = false;
        SetUpdateStatus(kCannotRunUpdater);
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
