/*
 * Sends bubbles to the notification service over D-Bus and turns clicks on them back into the
 * caller's keys. notify returns once the call is sent; the service's later reply brings the
 * bubble's id, which is stored with the key for actionInvoked to look up. m_waiting counts the
 * calls not yet answered, and whenDelivered's callback runs when it reaches zero.
 */
#include "window/DesktopNotification.h"

#include "platform/UserMessages.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QString Interface = QStringLiteral("org.freedesktop.Notifications");

} // namespace

DesktopNotifier::DesktopNotifier(QObject *parent)
    : QObject(parent)
{ }

bool DesktopNotifier::notify(const QString &summary, const QString &body, qint64 key)
{
    // The bus is reached only once there is something to say.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    // The flag keeps the result of connect, so a subscription that failed is tried again with the
    // next bubble.
    if (!m_listening)
        m_listening = bus.connect(Service, Path, Interface, QStringLiteral("ActionInvoked"), this,
            SLOT(actionInvoked(uint, QString)));
    // The casts below fix the D-Bus argument types; an id of 0 asks for a new bubble, and -1
    // leaves the display time to the service.
    QDBusMessage call
        = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QString::fromLatin1(DesktopEntry));
    // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout)
    call << QStringLiteral("Tolvane") << uint(0) << QStringLiteral("tolvane") << summary << body
         << QStringList {QStringLiteral("default"), tr("Show the change")} << hints << int(-1);
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    ++m_waiting;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
        [this, key](QDBusPendingCallWatcher *finished) {
            // An error reply stores no id but still counts as answered, so it cannot hold up
            // whenDelivered.
            const QDBusPendingReply<uint> reply = *finished;
            if (reply.isValid())
                m_sent.insert(reply.value(), key);
            finished->deleteLater();
            answered();
        });
    return true;
}

void DesktopNotifier::whenDelivered(std::function<void()> done)
{
    m_delivered = std::move(done);
    if (m_waiting == 0) {
        // Queued, so that done does not run inside the caller's own call.
        QMetaObject::invokeMethod(
            this, [this] { answered(); }, Qt::QueuedConnection);
        return;
    }
    QTimer::singleShot(MaxDeliveryWaitMs, this, [this] {
        m_waiting = 0;
        answered();
    });
}

void DesktopNotifier::answered()
{
    if (m_waiting > 0)
        --m_waiting;
    // With two bubbles out, m_waiting goes 2, 1, 0 and done runs at the second answer. The
    // exchange empties m_delivered first, so the deadline timer finds nothing left to call.
    if (m_waiting == 0 && m_delivered)
        std::exchange(m_delivered, {})();
}

void DesktopNotifier::actionInvoked(uint id, const QString &action)
{
    const auto found = m_sent.constFind(id);
    if (found == m_sent.cend() || action != QLatin1String("default"))
        return;
    const qint64 key = *found;
    UserMessages::guarded([&] { emit activated(key); });
}
