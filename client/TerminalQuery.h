#pragma once

#include "client/FingerAddress.h"
#include "client/FingerQuery.h"

#include <cstdint>
#include <cstdio>

// The terminal mode's exit statuses.
namespace TerminalExit {
constexpr int Closed = 0; // the server closed the connection: the whole reply was printed
constexpr int TimedOut = 1; // "Time out!"
constexpr int NotWritten = 1; // the reply could not be written (full disk, closed pipe)
constexpr int Failed = 2; // any other failure
} // namespace TerminalExit

struct TerminalOptions
{
    bool raw = false; // the reply's bytes unchanged even when out is a terminal
    QueryFamily family = QueryFamily::Any;
};

// Runs one query on the running QCoreApplication without any window: the
// reply's bytes go to out as they arrive (filtered when out is a terminal,
// unless raw), messages to standard error. timeOutMs 0 turns the time-out
// off. Returns one of TerminalExit.
int runTerminalQuery(const FingerAddress &address, int32_t timeOutMs, std::FILE *out = stdout,
    const TerminalOptions &options = {});
