/*
 * Takes the paths that later starts send through the instance server and admits them to the queue.
 * Paths wait in pending_ until a window is attached and its queue commands are unlocked. attach
 * subscribes to the unlock signal, so waiting paths go in when a run ends.
 */
#include "shell/OpenRequests.h"

#include "platform/InstanceServer.h"
#include "queue/QueueCommands.h"
#include "shell/MainWindow.h"
#include "shell/WindowFront.h"

OpenRequests::OpenRequests() : server_(new InstanceServer(this))
{
    connect(server_, &InstanceServer::received, this, &OpenRequests::take);
}

bool OpenRequests::listen(const QString& name)
{
    return server_->listen(name);
}

void OpenRequests::attach(MainWindow& window)
{
    setParent(&window);
    window_ = &window;
    connect(&window.queueCommands(), &QueueCommands::unlocked, this, &OpenRequests::admitWaiting);
    admitWaiting();
}

void OpenRequests::admitWaiting()
{
    if (window_->queueCommands().locked())
        return;
    // Taken out before admitting, so a request that arrives while admitDropped runs lands in a
    // fresh list instead of the one being walked.
    const QList<QStringList> waiting = std::exchange(pending_, {});
    for (const QStringList& paths : waiting)
        window_->queueCommands().admitDropped(paths);
}

void OpenRequests::take(const QStringList& paths)
{
    if (!paths.isEmpty())
        pending_.append(paths);
    if (!window_)
        return;
    // In front first, so a box about the list being full shows over it.
    WindowFront::bring(*window_);
    admitWaiting();
}
