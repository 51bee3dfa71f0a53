#pragma once

#include "platform/ShortText.h"
#include "server/Admission.h"
#include "server/ConnectionTable.h"
#include "server/DirectoryHandle.h"
#include "server/HomePlans.h"
#include "server/LingeringCloses.h"
#include "server/RecentCounts.h"
#include "server/ServerObserver.h"
#include "server/SourceMemory.h"
#include "sockets/SockErrors.h"
#include "sockets/SockTypes.h"

#include <QElapsedTimer>
#include <QObject>

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

class ConnectionLog;
class QTimer;
class TServerSocket;

// The Finger server: listens on FingerPort of every local address (IPv4 and
// IPv6), of ServerAddress, or on a socket handed over at start; admits up to
// five connections into the ConnectionTable, reads each one's request line,
// logs it and answers with the bytes of its plan file. It needs no window, so
// the main window and the headless --serve mode both run it; whoever makes it
// owns it and frees ServerSocket by freeing it.
class FingerServer : public QObject
{
public:
    // serverPath is asked at each request, so a new directory chosen in the
    // options dialog takes effect at once while the log stays where it is.
    FingerServer(
        ConnectionLog &log, std::function<ShortText()> serverPath, QObject *owner = nullptr);
    ~FingerServer() override;

    static constexpr uint16_t DefaultPort = 79;
    static constexpr int DefaultIdleSeconds = 30;

    // The port StartServer listens on; 0 lets the system pick (tests).
    uint16_t FingerPort = DefaultPort;
    // The address StartServer listens on: empty for every address of both
    // families (IPv4 only where the system has no IPv6), else one IPv4 or IPv6
    // address ("127.0.0.1", "::1", "0.0.0.0" for every IPv4 address, "::").
    ShortText ServerAddress;

    // Seconds a connection may take to complete its request line, or go without
    // a byte of its answer being taken, before it is ended silently; 0: no limit.
    int idleSeconds() const { return m_idleSeconds; }
    void setIdleSeconds(int seconds);

    // The most slots one source (an IPv4 address, or an IPv6 /64 network) may
    // hold at once, places in the waiting queue included; 0: no limit beyond
    // the five of the table. A client over it gets the busy answer.
    int PerSourceLimit = 0;

    // Who gets a slot, who waits for one and who is ended to make room is
    // Admission's (its rules are at its head); the server carries out its
    // decisions. MinimumRate is the rate below which a transfer may be
    // ended for a newcomer (0: none is).
    static constexpr int DefaultMinimumRate = 512;
    int MinimumRate = DefaultMinimumRate;
    // The server's clock ticks TickMs apart while slots are taken: the idle
    // limit, and a look at each waiting transfer for its rate.
    static constexpr int TickMs = 250;
    // The socket objects the listening component may hold: the five slots,
    // the newcomers waiting, the lingering closes and those whose closed
    // notification is still on its way. Beyond it, connections wait in the
    // listen backlog.
    static constexpr int16_t ListedConnections
        = ConnectionTable::SlotCount + Admission::QueueLimit + LingeringCloses::Limit + 15;

    // Whether a request for a login is answered from the login's home, and a
    // plan of the directory named after a login only when it is the login's
    // (HomePlans); false: the server directory alone.
    bool ServeHomes = false;
    // The logins' plans, looked up in the password database unless a test
    // gives a lookup of its own.
    HomePlans Homes;

    TServerSocket *ServerSocket = nullptr;
    ConnectionTable Table;
    int ActiveConnections() const { return Table.ActiveConnections; }
    int CountActiveSlots() const { return Table.CountActiveSlots(); }
    void InitConnectionTable() { Table.InitConnectionTable(); }
    ShortText ServerPath() const { return m_serverPath(); }
    ConnectionLog &Log() const { return m_log; }

    // Configures ServerSocket and listens. On any failure it shows "Bind
    // failed. Server is down." and returns false; the server then stays down.
    bool StartServer();
    // The same on a descriptor that listens already (handed over by the
    // service manager); FingerPort does not matter then.
    bool StartServerOn(int ListeningDescriptor, bool Ipv6);
    // ServerSocket's Close: stops listening; admitted connections go on.
    void StopServer();
    // The port actually listened on (FingerPort, or the one the system picked); 0 when down.
    uint16_t listeningPort() const;
    // Why the last start failed (the socket layer's message), for a log that
    // has room for more than "Bind failed. Server is down.".
    ShortText startFailure() const { return m_startFailure; }

    // The server's view (FingerServerView.cpp): counters since the last
    // start, the slots as they are now, and who is told of changes (nullptr:
    // nobody; the server does nothing for a view then).
    const ServerCounters &counters() const { return m_counters; }
    // The last hour of answers, busy answers and refusals, by the minute.
    const RecentCounts &recentCounts() const { return m_recent; }
    // The clock recentCounts is kept by.
    qint64 clockMs() const { return m_clock.elapsed(); }
    // The last requests logged since the last start, oldest first, so that a
    // view opened later shows what came before it.
    static constexpr int RecentRequestCount = 200;
    const std::deque<LoggedRequest> &recentRequests() const { return m_recentRequests; }
    std::array<SlotView, ConnectionTable::SlotCount> slotViews() const;
    // Newcomers waiting outside the five slots.
    int waitingCount() const { return int(m_waiting.size()); }
    // The address listened on ("::" for every address of both families,
    // "0.0.0.0", or one address); empty when down.
    ShortText listeningAddress() const;
    void setObserver(ServerObserver *observer) { m_observer = observer; }

    // ServerSocket's events.
    void ServerSocketAccept(QObject *Sender, TSocket *Socket);
    void ServerSocketDisconnect(QObject *Sender, TSocket *Socket);
    void ServerSocketInfo(QObject *Sender, TSockInfo icode, TSocket *Socket);
    void ServerSocketRead(QObject *Sender, TSocket *Socket);
    void ServerSocketWrite(QObject *Sender, TSocket *Socket);

    // Answers slot Number's completed request: the plan file, or the no-file line.
    void StartSending(TSocket *Socket, int Number);
    // Sends chunks of the plan file from BytesSent on until it is all sent or
    // the socket would block; true when it stopped to wait for a write notification.
    bool SendPlanChunks(TSocket *Socket, int Number);

    static constexpr QByteArrayView BusyAnswer = "Server is busy.\r\n";
    static constexpr QByteArrayView NoFileAnswer = "Server is up. No file to send.\r\n";

private:
    void hookHandlers();
    // Runs the steps of a start; on any failure keeps its reason, shows "Bind
    // failed. Server is down." and returns false.
    bool startOrReport(const std::function<void()> &startSteps);
    // The slot of Socket, or -1; a closed socket holds none.
    int slotOf(const TSocket *Socket) const;
    // Frees slot Number (closing its plan file), then closes Socket, in that
    // order, so that bytes Close still delivers as reads find no slot.
    void endConnection(TSocket *Socket, int Number);
    // The same at the end of a whole answer: the client is left to read it
    // and close first (LingeringCloses), so it never meets a reset.
    void closeAfterAnswer(TSocket *Socket, int Number);
    // The slot side alone, after the socket layer has closed Socket itself.
    void freeSlotOf(TSocketHandle Handle);
    // Frees slot Number (-1: none) with what it held back: its look-up and the
    // read and disconnect waiting for it.
    void releaseSlot(int Number);
    // Runs send, a send on the connection Handle: what the layer still
    // delivers while a failed send closes it is discarded, and the slot is
    // freed before the failure goes on.
    template<typename Send> void sendOn(TSocketHandle Handle, const Send &send);
    // Runs work of one connection's event: a failure its peer caused (a
    // reset, a send after it closed) is counted and goes on as a peer fault,
    // which the guard writes as a notice, never as a box.
    template<typename Work> void countingPeerFaults(const Work &work);
    void sendNoFileAnswer(TSocket *Socket, int Number);
    // Makes the coming close of slot Number's connection a reset when its plan
    // is still being sent.
    void resetIfTransferring(int Number, TSocket *Socket);
    // Makes the coming close of Socket a reset (SO_LINGER 0).
    void resetOnClose(TSocket *Socket);
    // "Server is busy." and a lingering close.
    void sendBusyAnswer(TSocket *Socket);

    // A newcomer waiting outside the slots for Admission's answer: its
    // request is read meanwhile (the first 255 bytes kept).
    struct WaitingClient
    {
        TSocketHandle Handle = INVALID_SOCKET_HANDLE;
        Admission::Waiter Facts;
        ShortText Request;
    };
    Admission admission() const;
    Admission::Slots slotFacts() const;
    std::vector<Admission::Waiter> waiterFacts() const;
    Admission::Waiter newcomerFacts(const TSocket &Socket) const;
    // Carries out Admission's answer for a newcomer.
    void admitNewcomer(TSocket *Socket);
    // Puts Socket (with what it has sent) into a free slot; false when none was free.
    bool seat(TSocket *Socket, uint64_t source, const ShortText &request, bool requestIn);
    // Carries out the review's steps until there is none, then sets the
    // timer for the next.
    void reviewWaiters();
    // One step. A slot that was to give its place up but turns out to have
    // its line in after all keeps it; the next review sees it so.
    void carryOut(const Admission::Decision &decision);
    // One more busy answer, in the counters and the last minutes' counts.
    void countBusyAnswer();
    // Slot Number gives its place up: "Server is busy." and a lingering close.
    void giveUpSlot(int Number);
    // Slot Number's transfer is ended for a newcomer, with a reset.
    void endSlowTransfer(int Number);
    // Waiter Index leaves the queue; its socket, or nullptr once closed.
    TSocket *takeWaiter(int Index);
    int waiterOf(TSocketHandle Handle) const;
    // Reads what the client of slot Number, still waiting for its line, has
    // sent already: a request that has arrived is not waiting.
    void readWaitingRequest(int Number);
    // The waiter Index's read: its request grows, capped.
    void readWaiter(TSocket *Socket, int Index);
    // Slot Number's connection ends because it takes its answer too slowly.
    void rememberSlowSource(int Number);
    void completeRequest(TSocket *Socket, int Number);
    // The peer's name of slot Number's completed request has come (or not in
    // time): the log line, then the answer.
    void answerRequest(TSocketHandle Handle, int Number, const ShortText &PeerName);

    void markActivity(int Number);
    void checkSlots();
    void updateSlotTimer();
    TSocket *socketOf(TSocketHandle Handle) const;
    // The peer's address as text, IPv4 or IPv6.
    static ShortText peerAddress(const TSocket &Socket);
    // The listening socket's own address and port; false when down.
    bool boundAddress(ShortText *Address, uint16_t *Port) const;
    void noteChange()
    {
        if (m_observer)
            m_observer->serverChanged();
    }
    // Counts the answer slot Number's request gets and tells the observer.
    void noteAnswer(int Number, const ShortText &Peer);

    ConnectionLog &m_log;
    std::function<ShortText()> m_serverPath;
    int m_idleSeconds = DefaultIdleSeconds;
    ShortText m_startFailure;
    // Ticks while slots are taken: the idle limit and the start of transfer rates.
    QTimer *m_slotTimer = nullptr;
    LingeringCloses *m_lingering = nullptr;
    DirectoryHandle m_planDirectory;
    // The clock of every slot's marks.
    QElapsedTimer m_clock;
    // Sources lately cut off for slowness.
    SourceMemory m_slowSources;
    // Newcomers waiting for a slot, oldest first, and the timer of the next
    // review of them; a review under way does not start another.
    std::vector<WaitingClient> m_waiting;
    QTimer *m_reviewTimer = nullptr;
    bool m_reviewing = false;
    // Slots ended before their request line came, each a waiter's.
    int m_placesFreed = 0;
    // The connection a send is under way on: reads the layer delivers while
    // it closes that connection after a failed send are discarded.
    TSocketHandle m_sendingOn = INVALID_SOCKET_HANDLE;
    ServerCounters m_counters;
    RecentCounts m_recent;
    std::deque<LoggedRequest> m_recentRequests;
    ServerObserver *m_observer = nullptr;
};

template<typename Work> void FingerServer::countingPeerFaults(const Work &work)
{
    try {
        work();
    } catch (const ESockPeerFault &) {
        throw;
    } catch (const ESockError &error) {
        if (!isPeerFault(error.error()))
            throw;
        ++m_counters.PeerFaults;
        noteChange();
        throw ESockPeerFault(error);
    }
}
