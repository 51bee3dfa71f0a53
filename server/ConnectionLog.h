#pragma once

#include "platform/ShortText.h"

#include <QDateTime>

#include <functional>

// The server's connection log: one line per completed request, written and
// flushed at once so that the line is on disk before the request is answered.
// The main window opens it at start-up and closes it at exit; the read handler
// writes the lines. A log that failed to open stays closed for the run, and its
// lines are dropped.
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

    // Creates the file anew (an existing log is emptied). False when it cannot be
    // written; the caller then tells the user "I can not write the log file!".
    bool open(const ShortText &path);
    bool isOpen() const { return m_fd >= 0; }

    // "Connection from <peer>. Date and time: <now>. Looking at <plan>." then CR LF.
    // A line that cannot be written is lost; the next one is tried again.
    void writeRequestLine(const ShortText &peerName, const ShortText &planName);

    // Errors are ignored: this runs at exit.
    void close();

    // The line without its CR LF, cut at 255 bytes.
    static ShortText requestLine(
        const ShortText &peerName, const ShortText &planName, const QDateTime &when);
    // The system locale's short date, then a blank and its long time unless the
    // moment lies within the first second after midnight.
    static QByteArray dateAndTime(const QDateTime &when);
    // Control characters become \xNN and a backslash becomes \\, so that neither
    // a request nor a peer's name can put a forged line into the log.
    static QByteArray escaped(QByteArrayView text);

private:
    Clock m_clock;
    int m_fd = -1;
};
