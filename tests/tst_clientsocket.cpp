/*
 * Drives a TClientSocket against loopback peers, a refused port, failing lookups and its own
 * destruction, and checks which events reach the handlers, in what order and with which bytes. A
 * typical case sets handlers and an address, calls Open, then lets events run through the QTRY
 * macros or settle until the log or a captured variable shows the outcome. The client, log and
 * messages members come from the base class and are set up and taken down around the cases by
 * startCase and endCase. Handlers capture locals of the case by reference, so those locals must
 * outlive event delivery.
 */
#include "tst_peers.h"
#include "tst_socksupport.h"

#include <QPointer>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

class TestClientSocket : public ClientSocketCases
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void newComponentDefaults();
    void queryOrderAndEveryByteBeforeDisconnect();
    void refusedConnect();
    void closeDeliversUnreadBytesFirst();
    void closeWithReaderThatReadsNothingEnds();
    void closeBesideEndlessPeerEnds();
    void blockedSendResumesOnWrite();
    void peerHalfCloseIsDisconnect();
    void closeTwiceAndCloseBeforeOpen();
    void openWhilePendingReplacesSocket();
    void handlerExceptionIsShownAndDeliveryGoesOn();
    void invalidHostRaises();
    void destroyWhileConnecting();
    void destroyWhileLookingUp();
};

void TestClientSocket::init()
{
    startCase();
}

void TestClientSocket::cleanup()
{
    endCase();
}

void TestClientSocket::newComponentDefaults()
{
    QCOMPARE(client->Options, (TAsyncOptions {csoRead, csoWrite}));
    QVERIFY(!client->Connected());
    QCOMPARE(client->Address(), ShortText("0.0.0.0"));
    QVERIFY(client->Host().isEmpty());
    QCOMPARE(client->TimeOut(), int16_t(0));
    // A negative timeout must not be stored: after -5 the value still reads 0.
    client->SetTimeOut(-5);
    QCOMPARE(client->TimeOut(), int16_t(0));
    // Host and address exclude each other. Setting one empties the other, so Open has a single
    // target to work from.
    client->SetHost("localhost");
    QVERIFY(client->Address().isEmpty());
    client->SetAddress("127.0.0.1");
    QVERIFY(client->Host().isEmpty());
}

// The server answers and closes at once; every byte comes before the disconnect.
void TestClientSocket::queryOrderAndEveryByteBeforeDisconnect()
{
    Peer peer;
    // 16 bytes times 500 makes 8000 bytes, and OnRead takes at most 2000 a call, so at least four
    // reads are needed. The peer closes long before they are done, which is what puts the order to
    // the test.
    const QByteArray reply = QByteArray("Login: someone\r\n").repeated(500);
    // The lambda uses peer.connection, so Peer must have accepted the connection in its own slot
    // first. Qt calls slots in the order they were connected.
    QObject::connect(&peer.server, &QTcpServer::newConnection, &peer, [&] {
        peer.connection->write(reply);
        peer.connection->disconnectFromHost();
    });
    QByteArray got;
    client->OnConnect = [&](QObject *, TSocket *s) {
        log.lines << QStringLiteral("connect");
        s->SendText("someone\r\n");
    };
    client->OnRead = [&](QObject *, TSocket *s) {
        log.lines << QStringLiteral("read");
        char buffer[2000];
        got += QByteArray(buffer, s->Receive(buffer, sizeof buffer));
    };
    client->OnDisconnect = [&](QObject *, TSocket *s) {
        log.lines << QStringLiteral("disconnect");
        s->Close();
    };
    client->SetHost("localhost");
    client->SetPort(peer.port());
    client->Open();
    // Open returns with the host name already resolved, so the address can be checked before any
    // event is delivered.
    QCOMPARE(client->Address(), ShortText("127.0.0.1"));
    QTRY_VERIFY_WITH_TIMEOUT(log.lines.contains(QStringLiteral("info 7")), 5000);
    QCOMPARE(got, reply);
    // Only the first six lines have a fixed order. How many read notifications follow depends on
    // how TCP splits the 8000 bytes.
    const QStringList head = log.lines.mid(0, 6);
    QCOMPARE(head,
        (QStringList {QStringLiteral("info 1"), QStringLiteral("info 2"), QStringLiteral("info 3"),
            QStringLiteral("connect"), QStringLiteral("info 6"), QStringLiteral("write")}));
    QCOMPARE(log.count(QStringLiteral("disconnect")), 1);
    QCOMPARE(log.lines.last(), QStringLiteral("info 7"));
    // Closing inside OnDisconnect could leave a second notification queued. Letting events run
    // once more and counting again would reveal it.
    settle();
    QCOMPARE(log.count(QStringLiteral("disconnect")), 1);
    QCOMPARE(SocketsLib::openSocketCount(), 0);
}

void TestClientSocket::refusedConnect()
{
    uint16_t port;
    {
        // Listening on port 0 makes the system pick a free port. The server is destroyed at the
        // end of the block, so the number then belongs to a port that refuses connections.
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost, 0);
        port = closed.serverPort();
    }
    int lastError = -1;
    // OnConnect also reports a failed connect, with the reason in LastError. Starting from -1
    // tells "never called" apart from 0, which would mean success; 10061 is the Winsock code for a
    // refused connection.
    client->OnConnect = [&](QObject *, TSocket *s) { lastError = s->LastError(); };
    client->SetAddress("127.0.0.1");
    client->SetPort(port);
    client->Open();
    QTRY_COMPARE_WITH_TIMEOUT(lastError, 10061, 5000);
    QVERIFY(!client->Connected());
    QCOMPARE(log.count(QStringLiteral("info 3")), 0);
}

void TestClientSocket::closeDeliversUnreadBytesFirst()
{
    Peer peer;
    // With no options set, arriving data raises no read notification. The 300 bytes stay unread
    // until Close has to deal with them.
    client->Options = TAsyncOptions {};
    bool connected = false;
    client->OnConnect = [&](QObject *, TSocket *) { connected = true; };
    QByteArray got;
    client->OnRead = [&](QObject *, TSocket *s) {
        log.lines << QStringLiteral("read");
        got += s->ReceiveText().bytes();
    };
    client->SetAddress("127.0.0.1");
    client->SetPort(peer.port());
    client->Open();
    QTRY_VERIFY(connected && peer.connection);
    peer.connection->write(QByteArray(300, 'x'));
    QTRY_COMPARE(client->Socket()->BytesAvailable(), 300);
    QCOMPARE(log.count(QStringLiteral("read")), 0); // no read notifications asked for
    log.lines.clear();
    client->Close();
    QCOMPARE(got, QByteArray(300, 'x'));
    // Close calls OnRead itself, before it returns. One ReceiveText does not take all 300 bytes,
    // so a second round follows, and "info 7" comes only after both.
    QCOMPARE(log.lines,
        (QStringList {QStringLiteral("read"), QStringLiteral("info 5"), QStringLiteral("read"),
            QStringLiteral("info 5"), QStringLiteral("info 7")}));
    QCOMPARE(client->Socket()->Handle(), INVALID_SOCKET_HANDLE);
}

void TestClientSocket::closeWithReaderThatReadsNothingEnds()
{
    Peer peer;
    bool connected = false;
    client->OnConnect = [&](QObject *, TSocket *) { connected = true; };
    client->Options = TAsyncOptions {};
    client->SetAddress("127.0.0.1");
    client->SetPort(peer.port());
    client->Open();
    QTRY_VERIFY(connected && peer.connection);
    peer.connection->write("unread");
    QTRY_COMPARE(client->Socket()->BytesAvailable(), 6);
    client->Close();
    // The six bytes are still unread after the first read notification. Close must not repeat it
    // until the data is gone, or it would never return, so exactly one is expected.
    QCOMPARE(log.count(QStringLiteral("read")), 1);
    QCOMPARE(log.lines.last(), QStringLiteral("info 7"));
}

// A peer that sends without end, faster than the handler reads, cannot hold
// a close up: it delivers what had come when it began, and closes.
void TestClientSocket::closeBesideEndlessPeerEnds()
{
    // Plain sockets and a thread are used because the writer must keep sending while Close
    // occupies the test thread and no event loop runs there.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QVERIFY(listener >= 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    QVERIFY(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0);
    QVERIFY(::listen(listener, 1) == 0);
    // The port was left at 0 for bind to choose, so it is read back here for SetPort.
    QVERIFY(::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) == 0);
    std::atomic<bool> stop {false};
    std::thread writer([&] {
        const int peer = ::accept(listener, nullptr, nullptr);
        const QByteArray block(64 * 1024, 'y');
        // The loop ends when stop is set or send fails. MSG_NOSIGNAL turns a write to a closed
        // connection into an error return instead of a SIGPIPE that would kill the test process.
        while (peer >= 0 && !stop
            && ::send(peer, block.constData(), block.size(), MSG_NOSIGNAL) > 0) { }
        if (peer >= 0)
            ::close(peer);
    });
    // However the case ends, the writer stops and is waited for.
    const auto done = qScopeGuard([&] {
        // The order matters. The flag ends the send loop, the shutdown wakes a writer still
        // waiting in accept, and only after the join is the listener closed, so the thread never
        // uses a stale descriptor.
        stop = true;
        ::shutdown(listener, SHUT_RDWR);
        // Destroying a std::thread that is still joinable terminates the process, so an early
        // return from a failed check must pass through here too.
        writer.join();
        ::close(listener);
    });
    bool connected = false;
    client->OnConnect = [&](QObject *, TSocket *) { connected = true; };
    client->Options = TAsyncOptions {};
    qint64 got = 0;
    // A slow reader: a few bytes a call, so that the peer always sends more.
    client->OnRead = [&](QObject *, TSocket *s) {
        // At 16 bytes a call, one 65536-byte block from the writer takes 4096 calls, so a Close
        // that waited for an empty socket would not finish.
        char buffer[16];
        got += std::max(0, s->Receive(buffer, sizeof buffer));
        QThread::usleep(10);
    };
    client->SetAddress("127.0.0.1");
    client->SetPort(ntohs(address.sin_port));
    client->Open();
    QTRY_VERIFY(connected);
    QTRY_VERIFY(client->Socket()->BytesAvailable() > 0);
    client->Close();
    QVERIFY(got > 0);
    QCOMPARE(client->Socket()->Handle(), INVALID_SOCKET_HANDLE);
}

void TestClientSocket::blockedSendResumesOnWrite()
{
    Peer peer;
    QByteArray data(8 * 1024 * 1024, Qt::Uninitialized);
    // i * 7 alone repeats every 256 bytes, so 65536-byte chunks would look alike. The i / 4093
    // term shifts them: byte 0 is 0, byte 65536 is 16, and a swapped or repeated chunk shows up.
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = char(i * 7 + i / 4093);
    qsizetype sent = 0;
    int blocked = 0;
    // Sends until the socket takes no more. A result of 0 with error 10035 (would block) means the
    // buffers are full; the function then returns, and the next OnWrite goes on from `sent`.
    // Looping on instead would keep events from running.
    auto pump = [&](TSocket *s) {
        while (sent < data.size()) {
            const int n = s->Send(
                data.constData() + sent, int(std::min<qsizetype>(65536, data.size() - sent)));
            sent += n;
            if (n == 0) {
                QCOMPARE(int(s->LastError()), 10035);
                ++blocked;
                return;
            }
        }
    };
    client->OnConnect = [&](QObject *, TSocket *) {};
    client->OnWrite = [&](QObject *, TSocket *s) { pump(s); };
    client->SetAddress("127.0.0.1");
    client->SetPort(peer.port());
    client->Open();
    QTRY_VERIFY_WITH_TIMEOUT(peer.received.size() == data.size(), 20000);
    // Without at least one blocked send the case would have passed without testing the resume.
    QVERIFY(blocked > 0);
    QCOMPARE(peer.received, data);
}

void TestClientSocket::peerHalfCloseIsDisconnect()
{
    Peer peer;
    bool connected = false;
    client->OnConnect = [&](QObject *, TSocket *) { connected = true; };
    client->SetAddress("127.0.0.1");
    client->SetPort(peer.port());
    client->Open();
    // Shutting down the descriptor directly ends only the peer's sending side; the QTcpSocket
    // stays open and can still receive.
    QTRY_VERIFY(connected && peer.connection);
    ::shutdown(int(peer.connection->socketDescriptor()), SHUT_WR);
    QTRY_COMPARE(log.count(QStringLiteral("disconnect")), 1);
    // Our side still sends after the peer's half-close.
    client->Socket()->SendText("still here");
    QTRY_COMPARE(peer.received, QByteArray("still here"));
    settle();
    QCOMPARE(log.count(QStringLiteral("disconnect")), 1);
}

void TestClientSocket::closeTwiceAndCloseBeforeOpen()
{
    // Before the first Open, Close raises. The macro proves that it throws, and the second call
    // below is there to read the message.
    QVERIFY_THROWS_EXCEPTION(ESockError, client->Close());
    try {
        client->Close();
    } catch (const ESockError &e) {
        QCOMPARE(QByteArray(e.what()), QByteArray("Socket not open"));
    }
    Peer peer;
    bool connected = false;
    client->OnConnect = [&](QObject *, TSocket *) { connected = true; };
    client->SetAddress("127.0.0.1");
    client->SetPort(peer.port());
    client->Open();
    QTRY_VERIFY(connected);
    try {
        client->Open();
        QFAIL("Open while connected");
    } catch (const ESockError &e) {
        QCOMPARE(QByteArray(e.what()), QByteArray("Socket Already opened"));
    }
    // Once a socket has been opened, a repeated Close is silent and adds no second "info 7".
    client->Close();
    client->Close();
    QCOMPARE(log.count(QStringLiteral("info 7")), 1);
}

void TestClientSocket::openWhilePendingReplacesSocket()
{
    Peer peer;
    int connects = 0;
    client->OnConnect = [&](QObject *, TSocket *) { ++connects; };
    client->SetAddress("127.0.0.1");
    client->SetPort(peer.port());
    client->Open();
    // Events have not run since Open, so the component is still connecting. Unlike the connected
    // state, this one allows another Open, which drops the first socket together with its report.
    const TSocketHandle first = client->Socket()->Handle();
    client->Open(); // the first connect's report is still on its way
    QVERIFY(client->Socket()->Handle() != first);
    QTRY_COMPARE(connects, 1);
    settle();
    QCOMPARE(connects, 1);
    QVERIFY(client->Connected());
    QCOMPARE(SocketsLib::openSocketCount(), 1);
}

void TestClientSocket::handlerExceptionIsShownAndDeliveryGoesOn()
{
    Peer peer;
    int reads = 0;
    client->OnConnect = [&](QObject *, TSocket *) {};
    client->OnRead = [&](QObject *, TSocket *s) {
        ++reads;
        // The data is taken before the throw, so "one" does not stay unread and trigger a further
        // notification that would spoil the count.
        s->ReceiveText();
        if (reads == 1)
            throw ESockError("handler failed");
    };
    client->SetAddress("127.0.0.1");
    client->SetPort(peer.port());
    client->Open();
    QTRY_VERIFY(peer.connection);
    peer.connection->write("one");
    // Waiting here keeps "one" and "two" from merging into a single notification.
    QTRY_COMPARE(reads, 1);
    peer.connection->write("two");
    QTRY_COMPARE(reads, 2);
    QCOMPARE(messages->shown, QStringList {QStringLiteral("handler failed")});
}

void TestClientSocket::invalidHostRaises()
{
    // The .invalid domain is reserved and never resolves. The lookup fails inside Open, after
    // "info 1" and before any connect.
    client->SetHost("nobody.invalid");
    client->SetPort(79);
    try {
        client->Open();
        QFAIL("Open of an .invalid host returned");
    } catch (const ESockError &e) {
        QCOMPARE(QByteArray(e.what()),
            QByteArray("Error 11001 (Host not found) finding address for host"));
    }
    QCOMPARE(log.lines, QStringList {QStringLiteral("info 1")});
    QVERIFY(!client->Connected());
}

void TestClientSocket::destroyWhileConnecting()
{
    Peer peer;
    client->OnConnect = [&](QObject *, TSocket *) { log.lines << QStringLiteral("connect"); };
    client->SetAddress("127.0.0.1");
    client->SetPort(peer.port());
    client->Open();
    // No events have run since Open, so the connect report may still be pending. It must not reach
    // the deleted component, and the socket layer must have stopped with it.
    delete client;
    client = nullptr;
    settle(200);
    QCOMPARE(log.count(QStringLiteral("connect")), 0);
    QVERIFY(!SockLayer::state().Started());
}

void TestClientSocket::destroyWhileLookingUp()
{
    // The lookup lasts 300 ms and the timer deletes the client after 50 ms, so the deletion falls
    // inside Open. That works only because Open keeps handling events while it waits.
    SocketsLib::setHostResolverForTesting([](const QByteArray &, uint32_t *address) {
        QThread::msleep(300);
        *address = htonl(INADDR_LOOPBACK);
        return 0;
    });
    QTimer::singleShot(50, this, [this] {
        delete client;
        client = nullptr;
    });
    // The timer sets client to null while Open is still running, so the call goes through a
    // separate pointer. That pointer dangles once Open has thrown and must not be used again.
    TClientSocket *victim = client;
    victim->SetHost("slow.example");
    victim->SetPort(79);
    try {
        victim->Open();
        QFAIL("Open of a destroyed component returned normally");
    } catch (const ESockError &e) {
        QCOMPARE(QByteArray(e.what()),
            QByteArray("Error 10004 (Interrupted system call) finding address for host"));
    }
    QVERIFY(!client);
    settle(500); // the late answer comes and is dropped
    QCOMPARE(log.lines, QStringList {QStringLiteral("info 1")});
}

QTEST_GUILESS_MAIN(TestClientSocket)
#include "tst_clientsocket.moc"
