/*
 * Sends one Notify call over the session bus and reports whether the message could be queued, not
 * whether a bubble appeared.
 */
#include "window/DesktopNotification.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace DesktopNotification {

bool show(const QString &summary, const QString &body)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    // D-Bus matches arguments by type and order, so the casts below matter: uint(0) replaces no
    // earlier bubble, and int(-1) leaves the timeout to the service.
    QDBusMessage call
        = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
            QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout)
    call << QStringLiteral("Tolvane") << uint(0) << QStringLiteral("tolvane") << summary << body
         << QStringList() << QVariantMap() << int(-1);
    return bus.send(call);
}

} // namespace DesktopNotification
