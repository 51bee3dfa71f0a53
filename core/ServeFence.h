#pragma once

#include "platform/FileFence.h"

#include <QByteArrayList>

struct TProgramState;

// How tolvane --serve fences itself in once it listens: the files it may
// still reach (FileFence) and the system calls it may still make
// (ServerFence). What it cannot apply it says once on standard error, and it
// serves on.
namespace ServeFence {

// The file rules of a server that serves state's directory and writes its log:
// that directory read-only (the log's directory also written), the homes that
// the link rule lets a plan reach (the running user's and the directory
// owner's), extraReadOnly (the many-users mode passes the homes it serves),
// and what name look-ups read and load.
FileFence::Rules fileRules(const TProgramState &state, const QByteArrayList &extraReadOnly);

// What a server of the logins' own plans (serverhomes=1) must still read: the
// folder that holds each home of the password database (/home, say), so that
// a login made after the start is served too; a home right under / is taken
// alone.
QByteArrayList homesToServe();

// Applies both fences for the rest of the run.
void apply(const FileFence::Rules &rules);

} // namespace ServeFence
