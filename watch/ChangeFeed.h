#pragma once

#include "watch/WatchStore.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

// The Atom feed (RFC 4287) of the watch list's last changes, kept beside the
// list as changes.atom, so that any feed reader follows the plans: one entry
// per change, its id made from the list's own id and the change's, never
// used for another change; the entry's content is the start of the plan as
// it was after the change, as plain text with control characters and stray
// bytes in the one notation (XML can not hold them).
namespace ChangeFeed {

// The feed's id, made once per list and kept in its settings.
QUuid feedId(WatchStore &store);

QByteArray atom(const QUuid &feed, const QList<PlanChange> &changes, const QDateTime &now);

// The feed of store's changes now.
QByteArray current(WatchStore &store);

// changes.atom beside the list at listPath.
QString pathBeside(const QString &listPath);

} // namespace ChangeFeed
