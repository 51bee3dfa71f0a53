#pragma once

#include "server/ServerObserver.h"

#include <QByteArray>

// The line the service manager shows for a running server ("systemctl status
// tolvane"): "3 of 5 slots busy, 1,204 answered, 12 busy answers", with the
// peer faults once there are any.
namespace ServiceStatus {

QByteArray line(int busySlots, int slotCount, const ServerCounters &counters);
// 1204 as "1,204", whatever the locale: the journal is read everywhere.
QByteArray grouped(qint64 count);

} // namespace ServiceStatus
