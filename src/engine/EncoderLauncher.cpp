#include "engine/EncoderLauncher.h"

#include "core/AppContext.h"
#include "engine/EncoderProgress.h"
#include "engine/EngineHost.h"
#include "engine/JobFormats.h"
#include "engine/StatusWindow.h"
#include "platform/DialogSeam.h"
#include "platform/EncoderProcess.h"
#include "platform/WindowTitles.h"

#include <QLabel>
#include <QProgressBar>
#include <QTimer>

namespace {
constexpr int kEncodingTickMs = 5000;
}

EncoderLauncher::EncoderLauncher(AppContext& context, EngineHost& host, QTimer& tmrEncoding)
    : context_(context), host_(host), tmrEncoding_(tmrEncoding)
{
}

EncoderLauncher::~EncoderLauncher() = default;

void EncoderLauncher::prepareStatusWindow()
{
    StatusWindow& status = host_.statusWindow();
    status.setWindowTitle(QStringLiteral("Encoding..."));
    status.lblStatus->setText(QStringLiteral("Encoding ") + host_.rowText(context_.batch.CurrentIndex));
    status.lblStatusText->clear();
    status.pgbProgress->setVisible(context_.batch.UseEncoder == 1);
    status.pgbProgress->setRange(0, 100);
    status.pgbProgress->setValue(0);
    status.show();
}

void EncoderLauncher::forget()
{
    process_.reset();
    started_ = false;
}

void EncoderLauncher::LaunchEncoder()
{
    prepareStatusWindow();
    const bool idle = context_.settings().getNumber(QStringLiteral("Settings"), QStringLiteral("IdleProcess"), 1) == 1;
    showEncoder_ = context_.settings().getNumber(QStringLiteral("Settings"), QStringLiteral("ShowEncoder"), 0) == 1;
    process_ = std::make_unique<EncoderProcess>();
    QObject::connect(process_.get(), &EncoderProcess::ended, process_.get(), [this] {
        if (onEnded_)
            onEnded_();
    });
    started_ = context_.batch.UseEncoder == 1 ? startSoundVq(idle) : startNtt(idle);
    if (started_) {
        taskId_ = process_->processId();
        if (idle)
            context_.log().WriteLog(QStringLiteral("Setting priority class to low"));
    } else {
        reportNotFound();
    }
    tmrEncoding_.start(kEncodingTickMs);
}

bool EncoderLauncher::startSoundVq(bool idle)
{
    context_.log().WriteLog(QStringLiteral("Launching SVQ encoder"));
    const QStringList arguments = {context_.batch.ScriptPath, QStringLiteral("-delete"), QStringLiteral("-nobeep")};
    return process_->start(context_.batch.SvqPath, arguments, {0}, idle, showEncoder_);
}

bool EncoderLauncher::startNtt(bool idle)
{
    context_.log().WriteLog(QStringLiteral("Launching NTT encoder"));
    const BatchState& batch = context_.batch;
    const bool started = process_->start(batch.NttProgram, batch.NttArguments, batch.NttPathArguments, idle, showEncoder_);
    if (!started)
        context_.log().WriteLog(QStringLiteral("Error when launching encoder: ") + process_->errorDescription());
    return started;
}

void EncoderLauncher::reportNotFound()
{
    context_.log().WriteLog(QStringLiteral("Encoder program not found!  Bailing out"));
    host_.message(QStringLiteral("Death is imminent"),
        QStringLiteral("Encoder program not found!  You can try switching the encoder you're using ")
            + QStringLiteral("via the options menu (File->Options)"),
        DialogSeam::Icon::Critical);
    context_.cancelRequested = true;
}

bool EncoderLauncher::isRunning() const
{
    return process_ && process_->isRunning();
}

bool EncoderLauncher::endedBySignal() const
{
    return started_ && process_ && process_->endedBySignal();
}

int EncoderLauncher::exitCode() const
{
    return started_ && process_ ? process_->exitCode() : 0;
}

void EncoderLauncher::showProgress()
{
    const int percent = EncoderProgress::percentFromTitle(WindowTitles::titleOfProcess(taskId_));
    StatusWindow& status = host_.statusWindow();
    status.lblStatusText->setText(QString::number(percent) + QStringLiteral("% complete..."));
    if (percent <= status.pgbProgress->maximum())
        status.pgbProgress->setValue(percent);
    status.lblStatusText->repaint();
    status.pgbProgress->repaint();
}

void EncoderLauncher::keepEncoderWindows()
{
    process_->enforceWindowState();
}

void EncoderLauncher::terminate()
{
    if (process_)
        process_->kill();
}
