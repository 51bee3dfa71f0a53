/*
 * Drives a TServerSocket over real loopback connections and checks when it accepts, what it
 * reports and when it frees its connection objects. For each test init() builds a new server with
 * an event log, listen() opens it on a port the system picks, and connectPeer() or a plain socket
 * plays the client. What the server does comes through the event loop, so the tests wait with the
 * QTRY macros or settle() before they compare. cleanup() deletes the server and then requires that
 * no CountedSocket is left, so a leaked connection object fails the test that made it.
 */
#include "tst_socksupport.h"

#include <QScopeGuard>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <arpa/inet.h>
#include <ctime>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

// Counts its objects, so that a test sees when the server frees one.
class CountedSocket : public TSocket
{
public:
    explicit CountedSocket(TSockCtrl *owner)
        : TSocket(owner)
    {
        ++alive;
    }
    ~CountedSocket() override { --alive; }
    // Shared by all objects and not reset between tests; the check in cleanup() is what lets the
    // next test start from 0.
    static inline int alive = 0;
};

// Counts the accept reports that reach the component.
class CountingServer : public TServerSocket
{
public:
    using TServerSocket::TServerSocket;
    // Counts before handing on, so a report that ends in no accept, because the list is full or
    // descriptors ran out, is counted too.
    void DoAccept() override
    {
        ++acceptReports;
        TServerSocket::DoAccept();
    }
    int acceptReports = 0;
};

class TestServerSocket : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void newComponentDefaults();
    void acceptUpToMaxConnections();
    void oneReportTakesTheWholeQueue_data();
    void oneReportTakesTheWholeQueue();
    void closeInsideOnAcceptFreesAfterNotification();
    void peerCloseAndLateReportForClosedHandle();
    void heldBackEventsArriveAfterWaitInOrder();
    void closingOneConnectionKeepsOthersHeldBackReports();
    void portAlreadyInUse();
    void closeAndListenAgainKeepsConnections();
    void manyConnectionsAllFreed();
    void destroyWithConnectionsClosesAll();
    void outOfDescriptorsDropsWaitingConnection();
    void conditionLeftStandingKeepsLoopIdle_data();
    void conditionLeftStandingKeepsLoopIdle();

private:
    uint16_t listen(int backlog = 16);
    std::unique_ptr<QTcpSocket> connectPeer(uint16_t port);

    // Owned by the test. A test that deletes it early must set it to null, or cleanup() would
    // delete it a second time.
    CountingServer *server = nullptr;
    EventLog log;
    std::unique_ptr<MessageRecorder> messages;
};

void TestServerSocket::init()
{
    // Made before the server and dropped after it in cleanup(), so it is there for the server's
    // whole life.
    messages = std::make_unique<MessageRecorder>();
    server = new CountingServer;
    log = EventLog();
    log.attach(server);
    // A test that sets its own OnAccept replaces this one and has to log the "accept" line itself
    // if it counts them.
    server->OnAccept = [this](QObject *, TSocket *) { log.lines << QStringLiteral("accept"); };
}

void TestServerSocket::cleanup()
{
    // Deleted before the count is compared, because connections still listed are freed only with
    // the server.
    delete server;
    server = nullptr;
    QCOMPARE(CountedSocket::alive, 0);
    // Takes away the slow resolver a test may have set, so that later tests do not inherit it.
    SocketsLib::setHostResolverForTesting({});
    messages.reset();
}

// Sets no port, so the number is read back from the bound socket and returned in host byte order.
// Connections are created as CountedSocket, which is what makes the alive count meaningful.
uint16_t TestServerSocket::listen(int backlog)
{
    server->SetAddress("127.0.0.1");
    server->Listen(backlog, TSocketClass::of<CountedSocket>());
    SocketsLib::SockAddrIn local;
    int length = sizeof local;
    SocketsLib::getsockname(server->Socket()->Handle(), &local, &length);
    return SocketsLib::networkToHost16(local.sin_port);
}

// Returns before the connection is made; it completes while the event loop turns. The caller must
// keep the pointer, since destroying the socket ends the connection.
std::unique_ptr<QTcpSocket> TestServerSocket::connectPeer(uint16_t port)
{
    auto peer = std::make_unique<QTcpSocket>();
    peer->connectToHost(QHostAddress::LocalHost, port);
    return peer;
}

void TestServerSocket::newComponentDefaults()
{
    QCOMPARE(server->MaxConnections, int16_t(16));
    QCOMPARE(server->ClientOptions, (TAsyncOptions {csoRead, csoWrite}));
    QCOMPARE(server->Clients.Count(), 0);
    QVERIFY(server->Socket());
    // The socket object exists before Listen(), only without a handle.
    QCOMPARE(server->Socket()->Handle(), INVALID_SOCKET_HANDLE);
}

void TestServerSocket::acceptUpToMaxConnections()
{
    server->MaxConnections = 2;
    const uint16_t port = listen();
    QCOMPARE(log.lines, QStringList {QStringLiteral("info 4")});
    TSocket *accepted = nullptr;
    // Checks the state a handler may rely on: the new connection is already last in the list,
    // connected and holding a handle. A failed check leaves only the handler, but still marks the
    // test as failed.
    server->OnAccept = [&](QObject *, TSocket *s) {
        log.lines << QStringLiteral("accept");
        QCOMPARE(server->Clients.IndexOf(s), server->Clients.Count() - 1);
        QVERIFY(s->Connected());
        QVERIFY(s->Handle() != INVALID_SOCKET_HANDLE);
        QCOMPARE(s->Addr().sin_addr, htonl(INADDR_LOOPBACK));
        accepted = s;
    };
    auto a = connectPeer(port);
    auto b = connectPeer(port);
    QTRY_COMPARE(log.count(QStringLiteral("accept")), 2);
    // The first "info 9" comes directly before the first "accept": with "info 4" at index 0 they
    // stand at 1 and 2, and 1 + 1 = 2.
    QCOMPARE(log.indexOf(QStringLiteral("info 9")) + 1, log.indexOf(QStringLiteral("accept")));
    auto c = connectPeer(port);
    // The kernel completes the handshake without an accept, so the third client connects although
    // the list is full.
    QVERIFY(c->waitForConnected(2000)); // waits in the listen queue
    settle(300);
    QCOMPARE(log.count(QStringLiteral("accept")), 2);
    QCOMPARE(log.count(QStringLiteral("info 9")), 2);
    // The full list stops the reports instead of turning on the same connection.
    QVERIFY(server->acceptReports <= 3);
    accepted->Close();
    QCOMPARE(server->Clients.Count(), 2); // freed only by its closed notification
    QTRY_COMPARE(log.count(QStringLiteral("accept")), 3);
    // One object left and the waiting connection took its place: 2 - 1 + 1 = 2.
    QCOMPARE(server->Clients.Count(), 2);
    QCOMPARE(CountedSocket::alive, 2);
}

void TestServerSocket::oneReportTakesTheWholeQueue_data()
{
    QTest::addColumn<int>("maxConnections");
    QTest::addColumn<int>("accepted");
    QTest::addColumn<int>("reports");
    QTest::newRow("all queued") << 16 << 10 << 1;
    // The report after the last accept finds the list full and stops the watch.
    QTest::newRow("up to the list's limit") << 4 << 4 << 2;
}

// Ten connections complete in the listen queue before the loop turns; the one
// accept report takes all of them the list has room for.
void TestServerSocket::oneReportTakesTheWholeQueue()
{
    QFETCH(int, maxConnections);
    QFETCH(int, accepted);
    QFETCH(int, reports);
    server->MaxConnections = int16_t(maxConnections);
    const uint16_t port = listen();
    std::vector<int> peers;
    // Runs on every way out, a failed QCOMPARE included. It holds the vector by reference, so it
    // sees descriptors added later.
    const auto closePeers = qScopeGuard([&] {
        for (const int fd : peers)
            ::close(fd);
    });
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < 10; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        peers.push_back(fd);
        // A blocking connect returns once the kernel has finished the handshake, without a turn of
        // the event loop. The backlog of 16 has room for all ten.
        QCOMPARE(::connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to), 0);
    }
    QTRY_COMPARE(log.count(QStringLiteral("accept")), accepted);
    // Gives a surplus accept or report time to show up before the exact counts are compared.
    settle();
    QCOMPARE(log.count(QStringLiteral("accept")), accepted);
    QCOMPARE(server->acceptReports, reports);
    QCOMPARE(server->Clients.Count(), accepted);
}

void TestServerSocket::closeInsideOnAcceptFreesAfterNotification()
{
    const uint16_t port = listen();
    int aliveInHandler = -1;
    server->OnAccept = [&](QObject *, TSocket *s) {
        s->Close();
        // Read after Close(): a count of 1 shows that the object outlives the handler that was
        // given it.
        aliveInHandler = CountedSocket::alive;
        log.lines << QStringLiteral("accept");
    };
    auto peer = connectPeer(port);
    QTRY_COMPARE(log.count(QStringLiteral("accept")), 1);
    QCOMPARE(aliveInHandler, 1);
    // mid(1) skips the "info 4" from listen(). "info 7" precedes "accept" because the handler
    // closes first and logs afterwards.
    QCOMPARE(log.lines.mid(1),
        (QStringList {
            QStringLiteral("info 9"), QStringLiteral("info 7"), QStringLiteral("accept")}));
    QTRY_COMPARE(CountedSocket::alive, 0);
    QCOMPARE(server->Clients.Count(), 0);
    QTRY_COMPARE(peer->state(), QAbstractSocket::UnconnectedState);
}

void TestServerSocket::peerCloseAndLateReportForClosedHandle()
{
    const uint16_t port = listen();
    std::vector<TSocket *> unknown;
    server->OnInfo = [&](QObject *, TSockInfo code, TSocket *s) {
        log.lines << QStringLiteral("info %1").arg(int(code));
        if (code == siUnknownSocket)
            unknown.push_back(s);
    };
    server->OnDisconnect = [&](QObject *, TSocket *) { log.lines << QStringLiteral("disconnect"); };
    auto peer = connectPeer(port);
    QTRY_COMPARE(server->Clients.Count(), 1);
    TSocket *s = server->Clients.Items(0);
    // Taken before Close(), because the late report below has to name the old handle.
    const TSocketHandle handle = s->Handle();
    peer->disconnectFromHost();
    QTRY_COMPARE(log.count(QStringLiteral("disconnect")), 1);
    QCOMPARE(server->Clients.Count(), 1); // stays listed until a handler closes it
    s->Close();
    // A report that was on its way for the closed handle finds no object.
    PostMessage(server->WindowHandle(), WM_SOCKETEVENT, uintptr_t(handle), MakeLParam(FD_READ, 0));
    QTRY_COMPARE(server->Clients.Count(), 0);
    QTRY_COMPARE(unknown.size(), size_t(1));
    QCOMPARE(unknown.front(), nullptr);
}

void TestServerSocket::heldBackEventsArriveAfterWaitInOrder()
{
    const uint16_t port = listen();
    auto a = connectPeer(port);
    // The peers connect one after the other, so Items(0) is certain to be the connection of a.
    QTRY_COMPARE(server->Clients.Count(), 1);
    auto b = connectPeer(port);
    QTRY_COMPARE(server->Clients.Count(), 2);
    TSocket *first = server->Clients.Items(0);
    settle(); // the write reports of both are through
    QStringList reads;
    bool waiting = false;
    server->OnRead = [&](QObject *, TSocket *s) {
        // Fails if a read report is delivered while LookupHost() is still waiting.
        QVERIFY(!waiting);
        reads << (s == first ? QStringLiteral("first") : QStringLiteral("second"));
        s->ReceiveText();
    };
    // The lookup takes 400 ms, so the writes at 50 and 150 ms both fall inside the wait.
    SocketsLib::setHostResolverForTesting([](const QByteArray &, uint32_t *address) {
        QThread::msleep(400);
        *address = htonl(INADDR_LOOPBACK);
        return 0;
    });
    QTimer::singleShot(50, this, [&] {
        a->write("a");
        a->flush();
    });
    QTimer::singleShot(150, this, [&] {
        b->write("b");
        b->flush();
    });
    waiting = true;
    server->LookupHost("slow.example");
    waiting = false;
    QVERIFY(reads.isEmpty());
    // No loop turn lies between the return of LookupHost() and this line, so both reports must
    // still be queued; the QTRY below then lets them through in order of arrival.
    QCOMPARE(SockLayer::state().DeferredQueue().size(), size_t(2));
    QTRY_COMPARE(reads, (QStringList {QStringLiteral("first"), QStringLiteral("second")}));
}

// Closing one connection during a wait cancels its own held-back reports only.
void TestServerSocket::closingOneConnectionKeepsOthersHeldBackReports()
{
    const uint16_t port = listen();
    auto a = connectPeer(port);
    QTRY_COMPARE(server->Clients.Count(), 1);
    auto b = connectPeer(port);
    QTRY_COMPARE(server->Clients.Count(), 2);
    TSocket *first = server->Clients.Items(0);
    settle();
    QStringList reads;
    server->OnRead = [&](QObject *, TSocket *s) {
        reads << (s == first ? QStringLiteral("first") : QStringLiteral("second"));
        s->ReceiveText();
    };
    SocketsLib::setHostResolverForTesting([](const QByteArray &, uint32_t *address) {
        QThread::msleep(400);
        *address = htonl(INADDR_LOOPBACK);
        return 0;
    });
    QTimer::singleShot(50, this, [&] {
        // b writes first on purpose: plain order of arrival would give "second", "first". The
        // expected order comes about only because closing the first connection reads its byte
        // during the wait.
        b->write("b");
        b->flush();
        a->write("a");
        a->flush();
    });
    // Drains "a" at once; its closed notification comes while the wait goes on.
    QTimer::singleShot(250, this, [&] { first->Close(); });
    server->LookupHost("slow.example");
    QTRY_COMPARE(reads, (QStringList {QStringLiteral("first"), QStringLiteral("second")}));
    QCOMPARE(server->Clients.Count(), 1);
}

void TestServerSocket::portAlreadyInUse()
{
    const uint16_t port = listen();
    TServerSocket other;
    other.SetAddress("127.0.0.1");
    other.SetPort(port);
    try {
        other.Listen(16);
        QFAIL("second listen on a port in use");
    } catch (const ESockError &e) {
        // 10048 is the Winsock number for an address in use; the text also names the step that
        // failed.
        QCOMPARE(QByteArray(e.what()),
            QByteArray("Error 10048 (Address already in use) Binding Socket"));
    }
    QCOMPARE(other.Socket()->Handle(), INVALID_SOCKET_HANDLE);
}

void TestServerSocket::closeAndListenAgainKeepsConnections()
{
    const uint16_t port = listen();
    auto peer = connectPeer(port);
    QTRY_COMPARE(server->Clients.Count(), 1);
    TSocket *listening = server->Socket();
    server->Close();
    // The accepted connection still uses this local port, and Linux refuses to bind it again
    // unless the sockets allow address reuse.
    server->SetPort(port);
    server->Listen(16, TSocketClass::of<CountedSocket>());
    QCOMPARE(server->Socket(), listening);
    QByteArray got;
    // Appends, since a stream may deliver the text in several pieces.
    server->OnRead = [&](QObject *, TSocket *s) { got += s->ReceiveText().bytes(); };
    peer->write("still served");
    QTRY_COMPARE(got, QByteArray("still served"));
    auto again = connectPeer(port);
    QTRY_COMPARE(server->Clients.Count(), 2);
}

// The load the Finger server sees at its worst: every object freed, no
// descriptor left open, the objects' count back to zero.
void TestServerSocket::manyConnectionsAllFreed()
{
    // Taken before listen(), so the listening socket is the one extra descriptor allowed at the
    // end.
    const int baseline = openDescriptorCount();
    server->MaxConnections = 250;
    const uint16_t port = listen(250);
    server->OnRead = [](QObject *, TSocket *s) {
        // Answers only when the bytes just read end the line: if "user\r" and "\n" came apart, the
        // second read would trigger the reply. The close follows the send at once, yet each peer
        // must still get the whole "bye\r\n".
        if (s->ReceiveText().bytes().endsWith('\n')) {
            s->SendText("bye\r\n");
            s->Close();
        }
    };
    std::vector<std::unique_ptr<QTcpSocket>> peers;
    int finished = 0;
    for (int i = 0; i < 200; ++i) {
        peers.push_back(connectPeer(port));
        // The vector may move its unique_ptrs as it grows, but the sockets stay where they are, so
        // the pointer remains valid for the handlers.
        QTcpSocket *p = peers.back().get();
        QObject::connect(p, &QTcpSocket::connected, this, [p] { p->write("user\r\n"); });
        QObject::connect(p, &QTcpSocket::disconnected, this, [&finished] { ++finished; });
    }
    QTRY_COMPARE_WITH_TIMEOUT(finished, 200, 20000);
    QTRY_COMPARE(server->Clients.Count(), 0);
    QCOMPARE(CountedSocket::alive, 0);
    QCOMPARE(SocketsLib::openSocketCount(), 1);
    for (auto &p : peers)
        QCOMPARE(p->readAll(), QByteArray("bye\r\n"));
    // The peers' own descriptors must be gone before descriptors are counted.
    peers.clear();
    QCOMPARE(openDescriptorCount(), baseline + 1);
}

void TestServerSocket::destroyWithConnectionsClosesAll()
{
    const uint16_t port = listen();
    auto a = connectPeer(port);
    auto b = connectPeer(port);
    QTRY_COMPARE(server->Clients.Count(), 2);
    // Emptied so that a handler called during destruction would show as a new line.
    log.lines.clear();
    delete server;
    server = nullptr;
    QCOMPARE(CountedSocket::alive, 0);
    QVERIFY(log.lines.isEmpty());
    QTRY_COMPARE(a->state(), QAbstractSocket::UnconnectedState);
    QTRY_COMPARE(b->state(), QAbstractSocket::UnconnectedState);
}

namespace {

// Connects without the event loop, so the server cannot accept in the meantime. The caller closes
// the returned descriptor; -1 means the connection failed.
int connectBlocking(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return ::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) == 0 ? fd : -1;
}

} // namespace

// With no descriptor left the waiting connection is dropped instead of being
// reported again and again; once descriptors are back, accepting goes on.
void TestServerSocket::outOfDescriptorsDropsWaitingConnection()
{
    const uint16_t port = listen();
    const int peer = connectBlocking(port);
    QVERIFY(peer >= 0);
    rlimit normal {};
    ::getrlimit(RLIMIT_NOFILE, &normal);
    // dup() returns the lowest free number, so all below it are taken. If that is 12, a limit of
    // 12 allows 0 to 11 and nothing more can be opened.
    const int lowestFree = ::dup(0);
    ::close(lowestFree);
    rlimit exhausted = normal;
    exhausted.rlim_cur = rlim_t(lowestFree);
    ::setrlimit(RLIMIT_NOFILE, &exhausted);
    // The low limit holds only while the loop turns here. It is lifted before the checks, so a
    // failing one cannot leave later tests without descriptors.
    settle(300);
    ::setrlimit(RLIMIT_NOFILE, &normal);
    QCOMPARE(log.count(QStringLiteral("accept")), 0);
    QVERIFY(server->acceptReports >= 1 && server->acceptReports <= 3);
    QCOMPARE(server->Clients.Count(), 0);
    pollfd p {peer, POLLIN, 0};
    QCOMPARE(::poll(&p, 1, 2000), 1);
    char byte;
    // 0 stands for an orderly close and -1 for a reset; either counts as the end.
    QVERIFY(::recv(peer, &byte, 1, 0) <= 0); // the peer sees its connection end
    ::close(peer);
    const int next = connectBlocking(port);
    QTRY_COMPARE(log.count(QStringLiteral("accept")), 1);
    ::close(next);
}

QTEST_GUILESS_MAIN(TestServerSocket)
#include "tst_serversocket.moc"

// A condition that stays true and has been reported once (bytes nobody reads
// with the peer gone, an accept report nobody answers because the list is
// full) must not keep the event loop turning.
void TestServerSocket::conditionLeftStandingKeepsLoopIdle_data()
{
    QTest::addColumn<bool>("fullList");
    QTest::newRow("unread bytes, peer gone") << false;
    QTest::newRow("accept waiting, list full") << true;
}

void TestServerSocket::conditionLeftStandingKeepsLoopIdle()
{
    QFETCH(bool, fullList);
    server->MaxConnections = 1;
    const uint16_t port = listen();
    int reads = 0;
    server->OnRead = [&](QObject *, TSocket *) { ++reads; }; // reads nothing
    auto first = connectPeer(port);
    QTRY_COMPARE(server->Clients.Count(), 1);
    std::unique_ptr<QTcpSocket> second;
    if (fullList) {
        second = connectPeer(port);
        QVERIFY(second->waitForConnected(2000));
        // The first report accepts the first peer; the second finds the list full, and only from
        // then on is the idle state measured.
        QTRY_VERIFY(server->acceptReports >= 2);
    } else {
        first->write("joe\r\n");
        first->disconnectFromHost();
        // The bytes stay unread, so the socket remains readable from here on.
        QTRY_COMPARE(reads, 1);
        QTRY_COMPARE(log.count(QStringLiteral("disconnect")), 1);
    }
    // Counts processor time of the whole process, in which sleeping costs nothing: an idle loop
    // uses next to none of the 500 ms below, a spinning one nearly all.
    const auto processorMs = [] {
        timespec t {};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1000 + double(t.tv_nsec) / 1e6;
    };
    const double before = processorMs();
    settle(500);
    const double used = processorMs() - before;
    QVERIFY2(used < 150, qPrintable(QStringLiteral("%1 ms of processor time").arg(used)));
    // With a full list nobody writes, so no read is reported; otherwise the one report from before
    // must not have been repeated.
    QCOMPARE(reads, fullList ? 0 : 1);
    QVERIFY(server->acceptReports <= 3);
}
