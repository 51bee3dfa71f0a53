#include "tst_peers.h"
#include "tst_socksupport.h"

#include <QMutex>
#include <QPointer>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>

#include <arpa/inet.h>

#include <cstring>

namespace {

// Names the host resolver was asked for; a literal must never get there.
QMutex g_askedMutex;
QList<QByteArray> g_asked;

QList<QByteArray> askedNames()
{
    QMutexLocker lock(&g_askedMutex);
    return g_asked;
}

void recordLookupsAsNotFound()
{
    {
        QMutexLocker lock(&g_askedMutex);
        g_asked.clear();
    }
    SocketsLib::setHostResolverForTesting([](const QByteArray &name, uint32_t *) {
        QMutexLocker lock(&g_askedMutex);
        g_asked << name;
        return SocketsLib::WSAHOST_NOT_FOUND;
    });
}

bool ipv6LoopbackAvailable()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHostIPv6, 0);
}

uint16_t closedIpv6Port()
{
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHostIPv6, 0);
    return closed.serverPort();
}

} // namespace

class TestClientSocket6 : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void literalConnectsWithoutLookUp_data();
    void literalConnectsWithoutLookUp();
    void refusedLiteralConnect();
    void textThatIsNoLiteralIsLookedUp_data();
    void textThatIsNoLiteralIsLookedUp();
    void librarySocketTakesOnlyItsOwnFamily();

private:
    TClientSocket *client = nullptr;
    EventLog log;
    std::unique_ptr<MessageRecorder> messages;
};

void TestClientSocket6::init()
{
    if (!ipv6LoopbackAvailable())
        QSKIP("this machine has no IPv6 loopback address");
    messages = std::make_unique<MessageRecorder>();
    client = new TClientSocket;
    log = EventLog();
    log.attach(client);
    recordLookupsAsNotFound();
}

void TestClientSocket6::cleanup()
{
    delete client;
    client = nullptr;
    SocketsLib::setHostResolverForTesting({});
    messages.reset();
}

void TestClientSocket6::literalConnectsWithoutLookUp_data()
{
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<QByteArray>("addressAfter");
    QTest::newRow("host ::1") << QByteArray("::1") << QByteArray() << QByteArray("::1");
    QTest::newRow("host in brackets") << QByteArray("[::1]") << QByteArray() << QByteArray("::1");
    QTest::newRow("long form") << QByteArray("0:0:0:0:0:0:0:1") << QByteArray()
                               << QByteArray("0:0:0:0:0:0:0:1");
    QTest::newRow("address ::1") << QByteArray() << QByteArray("::1") << QByteArray("::1");
    QTest::newRow("address in brackets")
        << QByteArray() << QByteArray("[::1]") << QByteArray("::1");
}

// The same events, in the same order, as a connect over IPv4; every byte of
// the reply comes before the disconnect.
void TestClientSocket6::literalConnectsWithoutLookUp()
{
    QFETCH(QByteArray, host);
    QFETCH(QByteArray, address);
    QFETCH(QByteArray, addressAfter);
    Peer6 peer(QByteArray("Login: someone\r\n").repeated(500));
    QByteArray got;
    ShortText peerName = "unset";
    client->OnConnect = [&](QObject *, TSocket *s) {
        log.lines << QStringLiteral("connect");
        peerName = s->PeerName();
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
    if (!host.isEmpty())
        client->SetHost(ShortText(host));
    else
        client->SetAddress(ShortText(address));
    client->SetPort(peer.port());
    client->Open();
    QCOMPARE(client->Address(), ShortText(addressAfter));
    QVERIFY(client->Socket()->IsIpv6());
    QCOMPARE(client->Socket()->Addr().sin_addr, 0u);
    QTRY_VERIFY_WITH_TIMEOUT(log.lines.contains(QStringLiteral("info 7")), 5000);
    QCOMPARE(peer.received, QByteArray("someone\r\n"));
    QCOMPARE(peer.peerAddress, QHostAddress(QHostAddress::LocalHostIPv6));
    QCOMPARE(got, peer.reply);
    QCOMPARE(log.lines.mid(0, 6),
        (QStringList {QStringLiteral("info 1"), QStringLiteral("info 2"), QStringLiteral("info 3"),
            QStringLiteral("connect"), QStringLiteral("info 6"), QStringLiteral("write")}));
    QCOMPARE(log.count(QStringLiteral("disconnect")), 1);
    QCOMPARE(log.lines.last(), QStringLiteral("info 7"));
    QVERIFY(peerName.isEmpty());
    QVERIFY(askedNames().isEmpty());
    settle();
    QCOMPARE(log.count(QStringLiteral("disconnect")), 1);
    QCOMPARE(SocketsLib::openSocketCount(), 0);
}

void TestClientSocket6::refusedLiteralConnect()
{
    int lastError = -1;
    client->OnConnect = [&](QObject *, TSocket *s) { lastError = s->LastError(); };
    client->SetHost("[::1]");
    client->SetPort(closedIpv6Port());
    client->Open();
    QTRY_COMPARE_WITH_TIMEOUT(lastError, 10061, 5000);
    QVERIFY(!client->Connected());
    QCOMPARE(log.lines, (QStringList {QStringLiteral("info 1"), QStringLiteral("info 2")}));
    QVERIFY(messages->shown.isEmpty());
}

void TestClientSocket6::textThatIsNoLiteralIsLookedUp_data()
{
    QTest::addColumn<QByteArray>("host");
    QTest::newRow("open bracket only") << QByteArray("[::1");
    QTest::newRow("two double colons") << QByteArray("1::2::3");
    QTest::newRow("port after brackets") << QByteArray("[::1]:79");
    QTest::newRow("bytes after a NUL") << QByteArray("::1\0junk", 8);
}

void TestClientSocket6::textThatIsNoLiteralIsLookedUp()
{
    QFETCH(QByteArray, host);
    client->SetHost(ShortText(host));
    client->SetPort(79);
    try {
        client->Open();
        QFAIL("Open of a name nobody knows returned");
    } catch (const ESockError &e) {
        QCOMPARE(QByteArray(e.what()),
            QByteArray("Error 11001 (Host not found) finding address for host"));
    }
    QCOMPARE(askedNames().size(), 1);
    QVERIFY(!client->Socket()->IsIpv6());
}

// Under the components: an IPv6 socket refuses IPv4 records and the other way
// round, and reports its peer in the 28-byte record.
void TestClientSocket6::librarySocketTakesOnlyItsOwnFamily()
{
    namespace S = SocketsLib;
    QCOMPARE(S::WSAStartup(0x0101, nullptr), 0);
    const auto stop = qScopeGuard([] { S::WSACleanup(); });
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHostIPv6, 0));

    const TSocketHandle v4 = S::socket(S::AF_INET_FAMILY, S::SOCK_STREAM_TYPE, 0);
    const TSocketHandle v6 = S::socket(S::AF_INET6_FAMILY, S::SOCK_STREAM_TYPE, 0);
    QVERIFY(v4 != INVALID_SOCKET_HANDLE && v6 != INVALID_SOCKET_HANDLE);
    QCOMPARE(S::socket(24, S::SOCK_STREAM_TYPE, 0), S::SOCKET_ERROR);
    QCOMPARE(S::WSAGetLastError(), 10047);

    S::SockAddrIn6 address;
    QCOMPARE(S::inet_pton(S::AF_INET6_FAMILY, "::1", address.sin6_addr), 1);
    QCOMPARE(S::inet_pton(S::AF_INET6_FAMILY, "127.0.0.1", address.sin6_addr), 0);
    address.sin6_port = S::hostToNetwork16(server.serverPort());
    S::SockAddrIn ipv4;
    ipv4.sin_addr = S::inet_addr("127.0.0.1");
    ipv4.sin_port = address.sin6_port;
    QCOMPARE(S::connect(v6, &ipv4, int(sizeof ipv4)), S::SOCKET_ERROR);
    QCOMPARE(S::WSAGetLastError(), 10047);
    QCOMPARE(S::connect(v4, &address, int(sizeof address)), S::SOCKET_ERROR);
    QCOMPARE(S::WSAGetLastError(), 10047);
    QCOMPARE(S::connect(v6, &address, int(sizeof address) - 1), S::SOCKET_ERROR);
    QCOMPARE(S::WSAGetLastError(), 10014);

    const int status = S::connect(v6, &address, int(sizeof address));
    QVERIFY(status == 0 || S::WSAGetLastError() == 10035);
    QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), 5000);
    S::SockAddrIn6 peer;
    int length = int(sizeof peer);
    QTRY_COMPARE_WITH_TIMEOUT(S::getpeername(v6, &peer, &length), 0, 5000);
    QCOMPARE(length, 28);
    QCOMPARE(peer.sin6_family, int16_t(S::AF_INET6_FAMILY));
    QCOMPARE(S::networkToHost16(peer.sin6_port), server.serverPort());
    QCOMPARE(std::memcmp(peer.sin6_addr, address.sin6_addr, 16), 0);
    S::SockAddrIn peer4;
    length = int(sizeof peer4);
    QCOMPARE(S::getpeername(v6, &peer4, &length), S::SOCKET_ERROR);
    QCOMPARE(S::WSAGetLastError(), 10014);
    S::closesocket(v4);
    S::closesocket(v6);
}

QTEST_GUILESS_MAIN(TestClientSocket6)
#include "tst_clientsocket6.moc"
