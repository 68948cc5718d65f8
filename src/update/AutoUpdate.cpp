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
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include <cstdlib>

namespace {
const QString kNewProgram = QStringLiteral("tolvane-update.exe");
const QString kUpdater = QStringLiteral("aupdate.exe");
const QString kSignatureSuffix = QStringLiteral(".minisig");
const QString kServicePath = QStringLiteral("/tolvane/autoupdate.php3");
const QString kCannotRunUpdater = QStringLiteral("Cannot run updater... please update manually!");
const QString kServerUnreachable = QStringLiteral("Cannot reach the update server... please try again later!");
constexpr QFile::Permissions kRunBits = QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther;

void removeRunBits(const QString& path)
{
    QFile::setPermissions(path, QFile::permissions(path) & ~kRunBits);
}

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
    ftp_.setStallTimeout(options_.downloadStallTimeout);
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
    // A copy left by an earlier attempt must not pass the final check.
    QFile::remove(programFile(kNewProgram));
    finalCheck(downloadAll(UpdateQuery::fileList(*list)));
}

void AutoUpdate::SetUpdateStatus(const QString& text)
{
    window_->SetUpdateStatus(text);
}

// Whether every listed "ftp://" file arrived; other entries are skipped.
bool AutoUpdate::downloadAll(const QStringList& files)
{
    for (qsizetype index = 0; index < files.size(); ++index) {
        SetUpdateStatus(QStringLiteral("Downloading file ") + QString::number(index + 1));
        const QString& url = files[index];
        const QString localPath = programFile(url.mid(url.lastIndexOf(QLatin1Char('/')) + 1));
        if (!ftp_.FtpDownload(url, localPath))
            continue;
        waitForTransfer();
        if (!ftp_.succeeded()) {
            context_.log().WriteLog(QStringLiteral("Auto-update could not download %1: %2").arg(url, ftp_.failureReason()));
            return false;
        }
        // Nothing downloaded may run before its signature is checked.
        removeRunBits(localPath);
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

void AutoUpdate::finalCheck(bool downloadsComplete)
{
    readyToInstall_ = downloadsComplete && updateFilesVerify();
    SetUpdateStatus(readyToInstall_ ? QStringLiteral("Click OK to begin installation of auto-update") : kCannotRunUpdater);
    window_->enableOk();
    QCoreApplication::processEvents();
}

// Both programs are there and signed with the maker's key; only then may
// they run.
bool AutoUpdate::updateFilesVerify() const
{
    const MinisignVerifier verifier(UpdateSettings(context_.settings()).publicKey());
    for (const QString& name : {kNewProgram, kUpdater}) {
        const QString path = programFile(name);
        QString reason = QStringLiteral("missing");
        if (!QFileInfo(path).isFile() || !verifier.verify(path, path + kSignatureSuffix, &reason)) {
            context_.log().WriteLog(QStringLiteral("Auto-update refused %1: %2").arg(name, reason));
            return false;
        }
    }
    grantRunBits(programFile(kNewProgram));
    grantRunBits(programFile(kUpdater));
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
