#pragma once

#include <QList>
#include <QObject>
#include <QStringList>

class InstanceServer;
class MainWindow;

// What later starts over the same log folder hand to this one: their files
// and folders join the list as a drop would, and the window comes to the
// front. Files that arrive while start-up still builds the window (its
// dialogs run the event loop) wait for it; those that arrive during a run
// wait for its end, as the list is locked then.
class OpenRequests : public QObject {
    Q_OBJECT
public:
    OpenRequests();

    // False when the name is taken; later starts then tell the user that
    // Tolvane is already running.
    bool listen(const QString& name);
    // From now on requests go to the window, which also owns this object.
    void attach(MainWindow& window);

private:
    void take(const QStringList& paths);
    void admitWaiting();

    InstanceServer* server_;
    MainWindow* window_ = nullptr;
    QList<QStringList> pending_;
};
