#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <optional>

// A notice on the desktop through the freedesktop notification service on
// the session bus. Without a session bus or without the service, nothing
// shows and nothing complains. Nothing here waits for the bus, and the bus
// is only reached with the first notice.
class DesktopNotice : public QObject {
    Q_OBJECT
public:
    // On the user's session bus, where the session announces one: no bus
    // is ever started for a notice.
    explicit DesktopNotice(QObject* parent = nullptr);
    // On the given connection.
    explicit DesktopNotice(const QDBusConnection& bus, QObject* parent = nullptr);

    // A new notice replaces the one this object showed before.
    void show(const QString& summary, const QString& body);

signals:
    // The user clicked the notice.
    void clicked();

private slots:
    void onActionInvoked(uint id, const QString& action);

private:
    // The connection, with the clicks hooked up on first use.
    QDBusConnection& bus();

    std::optional<QDBusConnection> bus_;
    bool hooked_ = false;
    uint shownId_ = 0;
};
