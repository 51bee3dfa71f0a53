#pragma once

#include "core/WatchMode.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

// The desktop's notification bubble through the freedesktop notification
// service on the session bus (org.freedesktop.Notifications): a summary, a
// body (which the service may read as markup: the caller escapes it), the
// default action, and the hint that names the program's desktop entry. No
// call waits for the service: a desktop without it shows nothing, and the
// program goes on. A click on a bubble of this object's comes back as
// activated with the key it was sent with.
class DesktopNotifier : public QObject, public ChangeNotifier
{
    Q_OBJECT

public:
    static constexpr const char *DesktopEntry = "org.tolvane.Tolvane";

    explicit DesktopNotifier(QObject *parent = nullptr);

    static constexpr int MaxDeliveryWaitMs = 3000;

    // False when there is no session bus to send it on.
    bool notify(const QString &summary, const QString &body, qint64 key) override;
    // Calls done once every bubble sent has been answered by the service, or
    // after MaxDeliveryWaitMs at the latest (a terminal mode about to end).
    void whenDelivered(std::function<void()> done) override;

signals:
    void activated(qint64 key);

private slots:
    void actionInvoked(uint id, const QString &action);

private:
    void answered();

    QHash<uint, qint64> m_sent; // the service's id of each bubble, with its key
    bool m_listening = false; // for ActionInvoked
    int m_waiting = 0;
    std::function<void()> m_delivered;
};
