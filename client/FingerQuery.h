#pragma once

#include "platform/ShortText.h"
#include "platform/WindowTimer.h"
#include "sockets/ClientSocket.h"

#include <QPointer>

#include <cstdint>
#include <optional>
#include <span>

// How a query ended, for hosts that act on it (the terminal mode's exit status).
enum class FingerOutcome {
    Closed, // the server closed the connection normally
    TimedOut, // "Time out!"
    OpenFailed, // the host name could not be resolved, or no socket could be made
    SendFailed, // the request could not be sent; the query ended silently
    ConnectFailed, // the connect failed (refused, unreachable); its message was shown
    // Reading the reply failed: the layer shows why once the read handler has
    // left, and the query waits for the time-out.
    ReceiveFailed,
    // The server reset the connection, so the reply may be cut short: the
    // query has ended and its message was shown.
    Reset,
    Stopped, // the user stopped it; the reply so far stays
};

// The addresses a host name may be reached at: any of its addresses, or only
// those of one family (the terminal mode's -4 and -6).
enum class QueryFamily { Any, IPv4, IPv6 };

// What a query needs from the place it runs in: the window's boxes, button
// and reply area, or the terminal.
class FingerQueryHost
{
public:
    virtual ~FingerQueryHost() = default;

    // The host box's text when Finger is pressed.
    virtual ShortText queryHost() const = 0;
    // The user box's text; read when the connection is made, so that an edit
    // made after pressing Finger is sent.
    virtual ShortText queryUser() const = 0;
    // The Finger button: disabled while a query runs.
    virtual bool fingerEnabled() const = 0;
    virtual void setFingerEnabled(bool enabled) = 0;
    // The start of a query: the reply area is emptied and the query recorded.
    virtual void clearReply() = 0;
    virtual void recordQuery() = 0;
    // One read of the reply, as it arrived.
    virtual void ShowReply(const char *buffer, int count) = 0;
    // A line of the program's own after the reply (that the query was stopped).
    virtual void showNote(const ShortText &text) { Q_UNUSED(text); }
    // A message of the query's own ("Time out!", a refused connect): shown as
    // the program shows every message, unless the place keeps them itself.
    virtual void showQueryMessage(const QString &text);
    // The ends of a query and the failures inside one. The query has shown
    // its messages by then; detail is the failure's text, also where the
    // layer shows it later (a failed read).
    virtual void queryFinished(FingerOutcome outcome, const ShortText &detail)
    {
        Q_UNUSED(outcome);
        Q_UNUSED(detail);
    }
};

// One Finger query at a time on ClientSocket, timed by Timer1: Finger
// connects, the connect sends the user text and CR LF, each read shows what
// arrived, the server's close ends the query, and Timer1 ends it when the
// connection falls silent for longer than its interval. The window and the
// terminal mode both run this, as does the watch list's fetch, and all bind
// ClientSocket's events and Timer1 with bindEvents.
class FingerQuery
{
public:
    static constexpr int ReplyBufferSize = 2000;
    static constexpr uint16_t DefaultPort = 79;
    static constexpr int SocketTimeOut = 30;

    FingerQuery(FingerQueryHost &host, TClientSocket *clientSocket, WindowTimer *timer,
        std::span<char, ReplyBufferSize> replyBuffer);

    // The port queries connect to: 79 unless a finger:// address or a test
    // names another.
    uint16_t port() const { return m_port; }
    void setPort(uint16_t port) { m_port = port; }

    // The addresses of a host name that queries connect to.
    QueryFamily family() const { return m_family; }
    void setFamily(QueryFamily family) { m_family = family; }

    // The next query goes to this port whatever its host (a link or a name in
    // a reply names its host and port); queries after it use the rules above.
    void pinNextPort(uint16_t port) { m_pinnedPort = port; }
    // Where the last query went: the host text and the port it used, and the
    // user text it sent (empty until a connection was made).
    const ShortText &lastHost() const { return m_lastHost; }
    uint16_t lastPort() const { return m_lastPort; }
    const ShortText &lastUser() const { return m_lastUser; }

    // True while Open waits for a host-name look-up; a new query is refused then.
    bool openInProgress() const { return m_openInProgress; }
    // True from Finger to the end of the query.
    bool running() const { return m_running; }

    // Ends the running query at once: the connection is closed (bytes already
    // waiting are still shown), the time-out stops, a note says so, and Finger
    // is enabled again. Does nothing while no query runs.
    void Stop();

    void BFingerClick();
    void ClientSocketConnect(QObject *Sender, TSocket *Socket);
    void ClientSocketRead(QObject *Sender, TSocket *Socket);
    void ClientSocketWrite(QObject *Sender, TSocket *Socket);
    void ClientSocketDisconnect(QObject *Sender, TSocket *Socket);
    void ClientSocketInfo(QObject *Sender, TSockInfo icode, TSocket *Socket);
    void Timer1Timer();
    void RestartTimeOut();

    // Runs one handler of the query and decides what becomes of a failure it throws.
    using THandlerGuard = std::function<void(const std::function<void()> &handler)>;
    // Binds ClientSocket's events and Timer1 to the handlers above: the one
    // place they are bound, for the window, the terminal and the watch list's
    // fetch alike. Without a guard a handler's failure is shown as any other
    // (the socket layer's guard, or the one of the timer); the watch list's
    // fetch passes its own, which ends the fetch with it instead.
    void bindEvents(const THandlerGuard &guard = {});

private:
    void openConnection(const ShortText &host, uint16_t port);
    // Ends the query now: stops the timer, closes the connection, enables Finger.
    void closeNow();
    void end();

    FingerQueryHost &m_host;
    QPointer<TClientSocket> m_socket;
    QPointer<WindowTimer> m_timer;
    std::span<char, ReplyBufferSize> m_replyBuffer;
    uint16_t m_port = DefaultPort;
    bool m_openInProgress = false;
    bool m_running = false;
    bool m_stopped = false; // since the last Finger: a late failure of its look-up is no news
    std::optional<uint16_t> m_pinnedPort;
    QueryFamily m_family = QueryFamily::Any;
    ShortText m_lastHost;
    uint16_t m_lastPort = DefaultPort;
    ShortText m_lastUser;
};
