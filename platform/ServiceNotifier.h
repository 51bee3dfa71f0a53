#pragma once

#include <QByteArray>

// The service manager's notification socket (systemd's sd_notify protocol):
// NOTIFY_SOCKET names an AF_UNIX datagram socket, a path or, with a leading
// '@', an abstract name. Without the variable every send does nothing, so a
// server started by hand behaves as before. Sends never block: a manager too
// busy to take a datagram misses that one state, which the next one replaces.
class ServiceNotifier
{
public:
    // Reads NOTIFY_SOCKET; without it (or with a name that is no socket
    // address) the notifier is off.
    ServiceNotifier();
    explicit ServiceNotifier(const QByteArray &socketName);
    ~ServiceNotifier();
    ServiceNotifier(const ServiceNotifier &) = delete;
    ServiceNotifier &operator=(const ServiceNotifier &) = delete;

    bool enabled() const { return m_descriptor >= 0; }
    // Sends one datagram of "KEY=value" lines; false when it was not taken.
    bool send(const QByteArray &state);

private:
    int m_descriptor = -1;
    QByteArray m_address; // a struct sockaddr_un, as long as it needs to be
};
