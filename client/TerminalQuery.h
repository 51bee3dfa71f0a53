#pragma once

#include "client/FingerAddress.h"
#include "client/FingerQuery.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <cstdio>

// Makes a reply safe to print on a terminal: tab and line feed pass, CR LF
// becomes LF, and every other control character is shown visibly instead of
// reaching the terminal (^M, ^[ and ^? for the ASCII ones, \x9B for C1
// controls, raw or UTF-8 encoded). Other bytes pass unchanged. Blocks may split
// a CR LF pair or a UTF-8 sequence anywhere.
class TerminalFilter
{
public:
    QByteArray feed(QByteArrayView bytes);
    // What a last block left pending (a CR, a lead byte).
    QByteArray finish();

private:
    void take(char byte, QByteArray &out);

    bool m_pendingCr = false;
    bool m_pendingC2 = false;
    int m_continuations = 0;
};

// The terminal mode's exit statuses.
namespace TerminalExit {
constexpr int Closed = 0; // the server closed the connection: the whole reply was printed
constexpr int TimedOut = 1; // "Time out!"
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
