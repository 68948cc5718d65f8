/*
 * Shows desktop notices through the freedesktop notification service over D-Bus and reports clicks
 * on them. bus() picks the connection lazily on first use: the session bus only when the
 * environment announces one, otherwise a named connection that is never connected, so show returns
 * at once. On that same first use it subscribes once to ActionInvoked. show sends Notify
 * asynchronously with the id of the previous notice so the server replaces it, and the reply
 * stores the new id; onActionInvoked emits clicked only for the default action on that id.
 */
#include "platform/DesktopNotice.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QVariantMap>

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kDefaultAction = QStringLiteral("default");
// The server's own choice of how long a notice stays.
constexpr int kServerTimeout = -1;

// The session's bus as the session announces it; the bus library's own
// fallback would start a bus of its own under X11.
bool sessionAnnouncesBus()
{
    // An explicit bus address wins; otherwise the conventional socket in the runtime directory
    // counts as announced.
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}
}

DesktopNotice::DesktopNotice(QObject* parent) : QObject(parent) {}

DesktopNotice::DesktopNotice(const QDBusConnection& bus, QObject* parent) : QObject(parent), bus_(bus) {}

QDBusConnection& DesktopNotice::bus()
{
    if (!bus_)
        bus_ = sessionAnnouncesBus() ? QDBusConnection::sessionBus()
                                     : QDBusConnection(QStringLiteral("tolvane-no-session-bus"));
    // hooked_ is set even when the connection is down, so a missing bus is never retried on later
    // notices.
    if (!hooked_ && bus_->isConnected())
        bus_->connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
            SLOT(onActionInvoked(uint, QString)));
    hooked_ = true;
    return *bus_;
}

void DesktopNotice::show(const QString& summary, const QString& body)
{
    QDBusConnection& connection = bus();
    if (!connection.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("tolvane")}};
    // Argument order follows Notify: application name, id to replace, icon, summary, body, actions
    // as key/label pairs, hints, timeout; shownId_ is 0 for the first notice, which asks for a new
    // one.
    call << QStringLiteral("Tolvane") << shownId_ << QStringLiteral("tolvane") << summary << body
         << QStringList{kDefaultAction, QStringLiteral("Show Tolvane")} << hints << kServerTimeout;
    auto* watcher = new QDBusPendingCallWatcher(connection.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        // Without the service the bus answers with an error: no notice.
        const QDBusPendingReply<uint> reply = *finished;
        // On an error reply shownId_ keeps its old value, so the next notice still tries to
        // replace the last one shown.
        if (!reply.isError())
            shownId_ = reply.value();
        finished->deleteLater();
    });
}

void DesktopNotice::onActionInvoked(uint id, const QString& action)
{
    // Actions on other notices are ignored, and id 0 is rejected so that nothing matches before a
    // notice exists, when shownId_ is still 0.
    if (id != 0 && id == shownId_ && action == kDefaultAction)
        emit clicked();
}
