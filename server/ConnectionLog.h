#pragma once

#include "platform/ShortText.h"

#include <QDateTime>
#include <QString>

#include <functional>

// The server's connection log: one line per completed request, written and
// flushed at once so that the line is on disk before the request is answered.
// The start-up steps (of the window and of tolvane --serve alike) open it, the
// program closes it at exit, and the server writes a request's line once the
// peer's name is known. A log that failed to open stays closed for the run (or
// until tolvane --serve reopens it on SIGHUP), and its lines are dropped.
// A reopen that is refused keeps the log that is open.
//
// The log lies in a directory that others may write to, and is written with
// text peers choose, so it is only ever opened as a regular file of the user
// running the program, never through a symbolic link, and one process at a
// time owns it (an advisory lock): a second program on the same directory
// leaves it untouched. Lines are appended, so a log emptied by a rotation
// (copytruncate) goes on at its new end without a gap.
class ConnectionLog
{
public:
    // Gives the local date and time of a line; tests pass a fixed clock.
    using Clock = std::function<QDateTime()>;

    explicit ConnectionLog(Clock clock = {});
    ~ConnectionLog();
    ConnectionLog(const ConnectionLog &) = delete;
    ConnectionLog &operator=(const ConnectionLog &) = delete;

    // The log's path in a server directory: "tolvane.log" there. Empty when the
    // path would be longer than 255 bytes, since a cut path names another file.
    static ShortText pathIn(const ShortText &serverPath);

    // Opens the log and empties it (this process is its first owner). False when
    // it cannot be written, is no regular file of ours, or another process owns
    // it; failureText() then tells the user why.
    bool open(const ShortText &path);
    enum class Reopen { Done, Refused, StillRefused };
    // Opens the log's path again without emptying it (after a rotation moved the
    // file away); the same rules as open. The same file stays as it is. When
    // the path holds no log it may open (another user's file or a link put in
    // place of a rotated log), the log already open stays open and is written
    // on: Refused the first time, StillRefused while later calls find the
    // same, so that the user is told once.
    Reopen reopen();
    bool isOpen() const { return m_fd >= 0; }
    // The message for the last failed open: "I can not write the log file!", or
    // that another program owns the log.
    QString failureText() const;
    // The message for a reopen that was refused: that the log goes on where it
    // was (or failureText() when no log was open).
    QString reopenFailureText() const;

    // "Connection from <peer>. Date and time: <now>. Looking at <plan>." then CR LF.
    // A line that cannot be written is lost; the next one is tried again.
    void writeRequestLine(const ShortText &peerName, const ShortText &planName);

    // Errors are ignored: this runs at exit.
    void close();

    // The line without its CR LF, cut at 255 bytes (less the first bytes of a
    // character the cut would split).
    static ShortText requestLine(
        const ShortText &peerName, const ShortText &planName, const QDateTime &when);
    // The system locale's short date, then a blank and its long time unless the
    // moment lies within the first second after midnight.
    static QByteArray dateAndTime(const QDateTime &when);
    // Makes a peer's name or a request fit for the log, which stays UTF-8 and
    // shows exactly what came: a backslash becomes \\; a control character
    // (C0, DEL, and the C1 controls U+0080 to U+009F, which a terminal takes
    // as controls) becomes its bytes as \xNN, and so does every byte that is
    // not part of a well-formed UTF-8 sequence; a bidirectional or invisible
    // format character becomes <U+202E>. Every other character stays whole. So
    // neither a request nor a peer's name can put a forged line, an escape
    // sequence or a reordering of the line into the log.
    static QByteArray escaped(QByteArrayView text);

private:
    enum class Failure { None, Unwritable, InUse };
    // The opened, checked and locked log, or -1 with m_failure set.
    int openOwned(const QByteArray &path);

    Clock m_clock;
    int m_fd = -1;
    QByteArray m_path;
    Failure m_failure = Failure::None;
    bool m_reopenRefused = false;
};
