#include "shell/Startup.h"

#include "core/AppContext.h"
#include "core/EncoderChoice.h"
#include "core/Product.h"
#include "engine/EncoderSettings.h"
#include "options/SvqFoundPrompt.h"
#include "platform/Dialogs.h"
#include "platform/InstanceClient.h"
#include "platform/InstanceServer.h"
#include "queue/QueueCommands.h"
#include "queue/TagEditor.h"
#include "shell/MainWindow.h"
#include "shell/OpenRequests.h"
#include "web/WebPanel.h"

#include <QFileInfo>

#include <memory>

namespace {
// A running Tolvane answers at once; one that does not within this time is
// stuck or is no Tolvane.
constexpr int kHandOverDeadlineMs = 3000;
}

Startup::Startup(AppContext& context, const Desktop& desktop, QStringList paths)
    : context_(context), desktop_(desktop), paths_(std::move(paths))
{
}

MainWindow* Startup::run()
{
    // Before anything reads or writes the log, the settings or the WAV
    // header record, all of which a running instance owns.
    const QString channel = InstanceServer::nameFor(context_.log().folder());
    if (!context_.instanceLock().tryLock()) {
        handedOver_ = InstanceClient::handOver(channel, paths_, kHandOverDeadlineMs);
        if (!handedOver_)
            desktop_.dialogs.message(nullptr, Product::kName, QStringLiteral("Tolvane is already running."),
                Dialogs::Icon::Information);
        return nullptr;
    }
    auto requests = std::make_unique<OpenRequests>();
    requests->listen(channel);
    readFirstRunFlag();
    fixUpOldAccount();
    context_.settings().set<Setting::RecordedVersion>(Product::kVersion);
    offerSoundVq();
    EncoderSettings::load(context_);
    auto* window = new MainWindow(context_, desktop_);
    window->load();
    window->createListColumns();
    if (!EncoderChoice::writesEveryTag(context_.useEncoder))
        window->tagEditor()->layOutFor(EncoderKind::Ntt);
    if (!context_.firstRun)
        greet(*window);
    // During a first run the list is hidden; the files wait there for its end.
    requests.release()->attach(*window);
    window->queueCommands().admitDropped(paths_);
    return window;
}

void Startup::readFirstRunFlag()
{
    context_.firstRun = context_.settings().value<Setting::FirstRun>();
}

// An account that ran a version without a version record already chose
// SoundVQ back then.
void Startup::fixUpOldAccount()
{
    UserSettings& settings = context_.settings();
    if (context_.firstRun || !settings.value<Setting::RecordedVersion>().isEmpty())
        return;
    settings.set<Setting::CheckSvqAtStartup>(false);
    settings.set<Setting::UseEncoder>(EncoderKind::SoundVq);
}

// Only an account on the NTT encoder is offered SoundVQ; one that never
// chose counts as on the encoder it would get.
void Startup::offerSoundVq()
{
    UserSettings& settings = context_.settings();
    const bool offer = !context_.firstRun && QFileInfo(context_.paths().svqDefaultLocation()).isFile()
        && EncoderChoice::stored(settings, context_.paths()) == EncoderKind::Ntt
        && settings.value<Setting::CheckSvqAtStartup>();
    if (offer)
        SvqFoundPrompt(settings, desktop_.dialogs).ask();
}

void Startup::greet(MainWindow& window)
{
    UserSettings& settings = context_.settings();
    const auto count = static_cast<qint16>(static_cast<qint16>(settings.value<Setting::StartCount>()) + 1);
    settings.set<Setting::StartCount>(count);
    window.webPanel()->navigateTo(QStringLiteral("/tolvane/welcome.php3?version=") + Product::kVersion
        + QStringLiteral("&xcnt=") + QString::number(count));
    window.updateStatus();
}
