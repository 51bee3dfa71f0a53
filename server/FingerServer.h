#pragma once

#include "platform/ShortText.h"
#include "server/ConnectionTable.h"
#include "server/ServerObserver.h"
#include "sockets/SockTypes.h"

#include <QElapsedTimer>
#include <QObject>

#include <array>
#include <cstdint>
#include <functional>

class ConnectionLog;
class PeerNameLookup;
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
    // hold at once; 0: no limit beyond the five of the table. A client over it
    // gets the busy answer.
    int PerSourceLimit = 0;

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
    std::array<SlotView, ConnectionTable::SlotCount> slotViews() const;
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

    // Sets slot Number's PlanPath from its Request and the server directory.
    void PlanFilePath(int Number);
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
    // The slot side alone, after the socket layer has closed Socket itself.
    void freeSlotOf(TSocketHandle Handle);
    // Frees slot Number (-1: none) with what it held back: its look-up and the
    // reads and disconnect waiting for it.
    void releaseSlot(int Number);
    // Runs send, a send on the connection Handle: what the layer still
    // delivers while a failed send closes it is discarded, and the slot is
    // freed before the failure goes on.
    template<typename Send> void sendOn(TSocketHandle Handle, const Send &send);
    void sendNoFileAnswer(TSocket *Socket, int Number);
    // Makes the coming close of slot Number's connection a reset when its plan
    // is still being sent.
    void resetIfTransferring(int Number, TSocket *Socket);
    void completeRequest(TSocket *Socket, int Number);
    // The peer's name of slot Number's completed request has come (or not in
    // time): the log line, then the answer.
    void answerRequest(TSocketHandle Handle, int Number, const ShortText &PeerName);
    PeerNameLookup &lookupOf(int Number) const { return *m_lookups[size_t(Number - 1)]; }

    void markActivity(int Number);
    // Counts bytes that left a waiting transfer's send queue since the last
    // tick as activity: the kernel reports room to send only after a large
    // part of the queue has drained, and a slow reader takes data meanwhile.
    void notePeerProgress(int Number, TSocket *Socket);
    // Takes the connection's send queue as the new mark; gives the one before.
    qint64 recordUnsent(int Number, TSocket *Socket);
    void checkIdleSlots();
    void updateIdleTimer();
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
    QTimer *m_idleTimer = nullptr;
    QElapsedTimer m_clock;
    // When each slot was admitted, completed its request or had a byte taken.
    std::array<qint64, ConnectionTable::SlotCount> m_lastActivity {};
    // The send queue of each slot's connection at the last tick; -1: not known.
    std::array<qint64, ConnectionTable::SlotCount> m_lastUnsent {};
    // Each slot's look-up of its peer's name; no connection waits for another's.
    std::array<PeerNameLookup *, ConnectionTable::SlotCount> m_lookups {};
    // Reads and a disconnect that came while the slot's look-up ran, handled
    // in that order once the request is answered.
    std::array<bool, ConnectionTable::SlotCount> m_readHeld {};
    std::array<bool, ConnectionTable::SlotCount> m_disconnectHeld {};
    // The connection a send is under way on: reads the layer delivers while
    // it closes that connection after a failed send are discarded.
    TSocketHandle m_sendingOn = INVALID_SOCKET_HANDLE;
    ServerCounters m_counters;
    ServerObserver *m_observer = nullptr;
};
