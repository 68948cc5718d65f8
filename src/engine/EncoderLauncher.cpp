#include "engine/EncoderLauncher.h"

#include "core/AppContext.h"
#include "engine/EncoderBackend.h"
#include "engine/EncoderProgress.h"
#include "engine/EngineHost.h"
#include "engine/EntryMessages.h"
#include "engine/JobState.h"
#include "engine/RunOptions.h"
#include "platform/MessageIcon.h"
#include "platform/EncoderProcess.h"
#include "platform/WindowTitles.h"

#include <QTimer>

namespace {
constexpr int kEncodingTickMs = 5000;
}

EncoderLauncher::EncoderLauncher(AppContext& context, EngineHost& host, EntryMessages& messages, QTimer& tmrEncoding,
    const JobState& job, const RunOptions& options, const EncoderBackend& backend, bool& runCancelled)
    : context_(context), host_(host), messages_(messages), tmrEncoding_(tmrEncoding), job_(job), options_(options),
      backend_(backend), runCancelled_(runCancelled)
{
}

EncoderLauncher::~EncoderLauncher() = default;

void EncoderLauncher::prepareStatusWindow()
{
    status_ = {QStringLiteral("Encoding..."), QStringLiteral("Encoding ") + context_.batch.entries.entry(job_.index).FileName,
        QString(), backend_.showsPercent(), 100, 0};
    host_.showStatus(status_);
}

void EncoderLauncher::LaunchEncoder()
{
    if (options_.concurrentFiles == 1)
        prepareStatusWindow();
    process_ = std::make_unique<EncoderProcess>();
    QObject::connect(process_.get(), &EncoderProcess::ended, process_.get(), [this] {
        if (onEnded_)
            onEnded_();
    });
    QObject::connect(process_.get(), &EncoderProcess::outputLine, process_.get(), [this](const QByteArray& line) {
        if (const std::optional<int> percent = EncoderProgress::percentFromLine(line))
            printedPercent_ = *percent;
    });
    started_ = backend_.start(*process_, job_, context_.log());
    if (started_) {
        taskId_ = process_->processId();
        if (options_.idle)
            context_.log().WriteLog(QStringLiteral("Setting priority class to low"));
    } else {
        reportNotFound();
    }
    tmrEncoding_.start(kEncodingTickMs);
}

void EncoderLauncher::reportNotFound()
{
    context_.log().WriteLog(QStringLiteral("Encoder program not found!  Bailing out"));
    messages_.box(QStringLiteral("Death is imminent"),
        QStringLiteral("Encoder program not found!  You can try switching the encoder you're using ")
            + QStringLiteral("via the options menu (File->Options)"),
        MessageIcon::Critical);
    runCancelled_ = true;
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

int EncoderLauncher::showProgress()
{
    const int percent = backend_.printsProgress()
        ? printedPercent_
        : EncoderProgress::percentFromTitle(WindowTitles::titleOfProcess(taskId_));
    if (options_.concurrentFiles > 1)
        return percent;
    status_.detail = QString::number(percent) + QStringLiteral("% complete...");
    if (percent <= status_.maximum)
        status_.value = percent;
    host_.showStatus(status_);
    return percent;
}

void EncoderLauncher::keepEncoderWindows()
{
    process_->enforceWindowState();
}

void EncoderLauncher::terminate()
{
    if (process_)
        backend_.stop(*process_);
}

QString EncoderLauncher::encoderSaid() const
{
    return process_ ? process_->errorLine() : QString();
}
