#pragma once

#include <QString>

// The desktop's notification bubble through the freedesktop notification
// service on the session bus (org.freedesktop.Notifications). The call does
// not wait for an answer: a desktop without the service shows nothing, and
// the program goes on.
namespace DesktopNotification {

// False when there is no session bus to send it on. The summary is plain
// text by the service's rules; the body may be read as markup, so what comes
// from the network belongs in the summary.
bool show(const QString &summary, const QString &body);

} // namespace DesktopNotification
