/*
 * Checks that the client component connects over IPv6 as it does over IPv4, from address literals,
 * from names with several addresses, and with a family restriction. The helpers replace the
 * library's resolvers: one records the names asked for and answers "not found", the other answers
 * a fixed address list. init installs the recording one before the cases, and a case that needs
 * addresses installs its own before Open. Cases then run the event loop until a handler or Peer6
 * shows the result. One case goes below the component and calls the socket functions directly.
 */
#include "tst_peers.h"
#include "tst_socksupport.h"

#include <QHostInfo>
#include <QMutex>
#include <QPointer>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>

#include <arpa/inet.h>

#include <cstring>
#include <optional>

namespace {

// Names the host resolver was asked for; a literal must never get there.
QMutex g_askedMutex;
QList<QByteArray> g_asked;

// Returns a copy made under the lock, since the resolver may append from another thread while a
// case looks at the names.
QList<QByteArray> askedNames()
{
    QMutexLocker lock(&g_askedMutex);
    return g_asked;
}

// Empties the record first, so a case sees only its own lookups. Every name is answered with "not
// found", so a literal that wrongly reaches the resolver makes Open fail instead of going
// unnoticed.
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

// Tries to bind ::1 on a port the system picks. The probe is released on return, so nothing stays
// occupied.
bool ipv6LoopbackAvailable()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHostIPv6, 0);
}

// A port that nothing listens on, on 127.0.0.1 nor on ::1.
uint16_t portClosedOnBoth()
{
    // The IPv4 listener gets a free port and the IPv6 one must get the same number. If that number
    // is taken on ::1, both are released and another is tried, up to 50 times; 0 means none was
    // found, and callers check for it.
    for (int attempt = 0; attempt < 50; ++attempt) {
        QTcpServer v4;
        QTcpServer v6;
        if (v4.listen(QHostAddress::LocalHost, 0)
            && v6.listen(QHostAddress::LocalHostIPv6, v4.serverPort()))
            return v4.serverPort();
    }
    return 0;
}

// What the system's resolver calls ::1; empty when it has no name for it.
ShortText reverseNameOfIpv6Loopback()
{
    // Given an address, QHostInfo does a reverse lookup, and it hands back the address text itself
    // when there is no name. That case is turned into an empty text.
    const QString name = QHostInfo::fromName(QStringLiteral("::1")).hostName();
    return name == QStringLiteral("::1") ? ShortText() : ShortText::fromString(name);
}

// Tries the text as IPv6 first and falls back to IPv4. The family is written only for IPv6, so an
// IPv4 result keeps the default of HostAddress. The IPv4 result is not checked, so callers must
// pass valid address texts.
SocketsLib::HostAddress hostAddress(const char *text)
{
    SocketsLib::HostAddress address;
    if (SocketsLib::inet_pton(SocketsLib::AF_INET6_FAMILY, text, address.bytes) == 1)
        address.family = SocketsLib::AF_INET6_FAMILY;
    else
        SocketsLib::inet_pton(SocketsLib::AF_INET_FAMILY, text, address.bytes);
    return address;
}

// The test resolver: every name has the given addresses, in that order.
void resolveEveryNameTo(const QList<QByteArray> &addresses)
{
    // The list is captured by value because the resolver is called after this function has
    // returned.
    SocketsLib::setAddressListResolverForTesting(
        [addresses](const QByteArray &, std::vector<SocketsLib::HostAddress> *found) {
            for (const QByteArray &text : addresses)
                found->push_back(hostAddress(text.constData()));
            return 0;
        });
}

uint16_t closedIpv6Port()
{
    // The listener is destroyed on return, which leaves a port number on ::1 that refuses
    // connections.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHostIPv6, 0);
    return closed.serverPort();
}

} // namespace

class TestClientSocket6 : public ClientSocketCases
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
    void nameTriesItsAddressesInOrder_data();
    void nameTriesItsAddressesInOrder();
    void familyLimitsTheAddresses_data();
    void familyLimitsTheAddresses();
};

void TestClientSocket6::init()
{
    // QSKIP returns from init, so on a machine without ::1 the cases are skipped rather than
    // reported as failures.
    if (!ipv6LoopbackAvailable())
        QSKIP("this machine has no IPv6 loopback address");
    startCase();
    recordLookupsAsNotFound();
}

void TestClientSocket6::cleanup()
{
    endCase();
}

// Each row fills either host or address, and the test calls the setter for the one that is not
// empty. Brackets are dropped from the resulting address, but the spelling is kept: the long form
// stays "0:0:0:0:0:0:0:1" and is not shortened to "::1".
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
    // Starts with a text no lookup would give, because an empty name is a valid result and must
    // differ from a handler that never ran.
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
    // The IPv4 address record has no room for a 128-bit address, so its address field stays 0 on
    // an IPv6 socket.
    QCOMPARE(client->Socket()->Addr().sin_addr, 0u);
    QTRY_VERIFY_WITH_TIMEOUT(log.lines.contains(QStringLiteral("info 7")), 5000);
    QCOMPARE(peer.received, QByteArray("someone\r\n"));
    QCOMPARE(peer.peerAddress, QHostAddress(QHostAddress::LocalHostIPv6));
    QCOMPARE(got, peer.reply);
    // Only the first six lines are compared, as the number of reads for the 8000-byte reply
    // varies.
    QCOMPARE(log.lines.mid(0, 6),
        (QStringList {QStringLiteral("info 1"), QStringLiteral("info 2"), QStringLiteral("info 3"),
            QStringLiteral("connect"), QStringLiteral("info 6"), QStringLiteral("write")}));
    QCOMPARE(log.count(QStringLiteral("disconnect")), 1);
    QCOMPARE(log.lines.last(), QStringLiteral("info 7"));
    // An IPv6 peer has its reverse name as an IPv4 one has.
    QCOMPARE(peerName, reverseNameOfIpv6Loopback());
    // A literal must be parsed locally. The recording resolver would have noted any name passed to
    // it.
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
    // The log stops after "info 2"; the lines that follow in a successful connect are absent, and
    // the failure comes only through OnConnect, without a message shown.
    QCOMPARE(log.lines, (QStringList {QStringLiteral("info 1"), QStringLiteral("info 2")}));
    QVERIFY(messages->shown.isEmpty());
}

void TestClientSocket6::textThatIsNoLiteralIsLookedUp_data()
{
    QTest::addColumn<QByteArray>("host");
    QTest::newRow("open bracket only") << QByteArray("[::1");
    QTest::newRow("two double colons") << QByteArray("1::2::3");
    QTest::newRow("port after brackets") << QByteArray("[::1]:79");
    // The explicit length of 8 keeps the bytes after the NUL. Without it the QByteArray would end
    // at the NUL and hold "::1", which is a valid literal.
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
    // One lookup shows that the text was treated as a name and not half parsed. Had it been taken
    // as a literal, the list would be empty.
    QCOMPARE(askedNames().size(), 1);
    QVERIFY(!client->Socket()->IsIpv6());
}

// Under the components: an IPv6 socket refuses IPv4 records and the other way
// round, and reports its peer in the 28-byte record.
void TestClientSocket6::librarySocketTakesOnlyItsOwnFamily()
{
    namespace S = SocketsLib;
    QCOMPARE(S::WSAStartup(0x0101, nullptr), 0);
    // Balances WSAStartup also when a check below returns early.
    const auto stop = qScopeGuard([] { S::WSACleanup(); });
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHostIPv6, 0));

    const TSocketHandle v4 = S::socket(S::AF_INET_FAMILY, S::SOCK_STREAM_TYPE, 0);
    const TSocketHandle v6 = S::socket(S::AF_INET6_FAMILY, S::SOCK_STREAM_TYPE, 0);
    QVERIFY(v4 != INVALID_SOCKET_HANDLE && v6 != INVALID_SOCKET_HANDLE);
    // An unknown family gives no socket, and the error is 10047, the Winsock code for an
    // unsupported address family.
    QCOMPARE(S::socket(24, S::SOCK_STREAM_TYPE, 0), S::SOCKET_ERROR);
    QCOMPARE(S::WSAGetLastError(), 10047);

    S::SockAddrIn6 address;
    QCOMPARE(S::inet_pton(S::AF_INET6_FAMILY, "::1", address.sin6_addr), 1);
    // IPv4 text is not valid for the IPv6 family and gives 0. The same field is used for the
    // connect below, so the failed parse must leave ::1 in place.
    QCOMPARE(S::inet_pton(S::AF_INET6_FAMILY, "127.0.0.1", address.sin6_addr), 0);
    address.sin6_port = S::hostToNetwork16(server.serverPort());
    S::SockAddrIn ipv4;
    ipv4.sin_addr = S::inet_addr("127.0.0.1");
    ipv4.sin_port = address.sin6_port;
    // The record's family must match the socket in both directions, or the error is 10047. A
    // record one byte short gives 10014, the bad address error. After these refusals v6 must still
    // be usable, since the real connect follows on the same handle.
    QCOMPARE(S::connect(v6, &ipv4, int(sizeof ipv4)), S::SOCKET_ERROR);
    QCOMPARE(S::WSAGetLastError(), 10047);
    QCOMPARE(S::connect(v4, &address, int(sizeof address)), S::SOCKET_ERROR);
    QCOMPARE(S::WSAGetLastError(), 10047);
    QCOMPARE(S::connect(v6, &address, int(sizeof address) - 1), S::SOCKET_ERROR);
    QCOMPARE(S::WSAGetLastError(), 10014);

    // The socket does not block, so connect may finish at once or report 10035 while it is still
    // under way. Both are fine.
    const int status = S::connect(v6, &address, int(sizeof address));
    QVERIFY(status == 0 || S::WSAGetLastError() == 10035);
    QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), 5000);
    S::SockAddrIn6 peer;
    int length = int(sizeof peer);
    // The peer's address is available only once the connect has finished on this side, so the call
    // is repeated until it succeeds.
    QTRY_COMPARE_WITH_TIMEOUT(S::getpeername(v6, &peer, &length), 0, 5000);
    QCOMPARE(length, 28);
    QCOMPARE(peer.sin6_family, int16_t(S::AF_INET6_FAMILY));
    QCOMPARE(S::networkToHost16(peer.sin6_port), server.serverPort());
    QCOMPARE(std::memcmp(peer.sin6_addr, address.sin6_addr, 16), 0);
    S::SockAddrIn peer4;
    // The length is both input and output. It is set again to the size of the IPv4 record, which
    // is too small for an IPv6 peer, so the call must fail rather than cut the address short.
    length = int(sizeof peer4);
    QCOMPARE(S::getpeername(v6, &peer4, &length), S::SOCKET_ERROR);
    QCOMPARE(S::WSAGetLastError(), 10014);
    S::closesocket(v4);
    S::closesocket(v6);
}

void TestClientSocket6::nameTriesItsAddressesInOrder_data()
{
    QTest::addColumn<QList<QByteArray>>("addresses"); // what the resolver answers
    QTest::addColumn<QByteArray>("listening"); // where the peer is; empty: nowhere
    QTest::newRow("a name with only an IPv6 address")
        << QList<QByteArray> {"::1"} << QByteArray("::1");
    QTest::newRow("IPv6 refused, then IPv4")
        << QList<QByteArray> {"::1", "127.0.0.1"} << QByteArray("127.0.0.1");
    QTest::newRow("IPv4 refused, then IPv6")
        << QList<QByteArray> {"127.0.0.1", "::1"} << QByteArray("::1");
    QTest::newRow("the first that answers")
        << QList<QByteArray> {"127.0.0.1", "::1"} << QByteArray("127.0.0.1");
    // Three refusals in a row, with ::1 listed twice, must still end in a single OnConnect
    // carrying 10061.
    QTest::newRow("every address refused")
        << QList<QByteArray> {"::1", "127.0.0.1", "::1"} << QByteArray();
}

// Addresses are tried in the resolver's order, each after the one before
// failed; only the last failure is reported, as one OnConnect.
void TestClientSocket6::nameTriesItsAddressesInOrder()
{
    QFETCH(QList<QByteArray>, addresses);
    QFETCH(QByteArray, listening);
    resolveEveryNameTo(addresses);
    // A port closed on both loopback addresses, then the peer on one of them.
    const uint16_t port = portClosedOnBoth();
    QVERIFY(port != 0);
    std::optional<Peer6> peer;
    if (!listening.isEmpty()) {
        peer.emplace("Login: someone\r\n", QHostAddress(QString::fromLatin1(listening)), port);
        QVERIFY(peer->server.isListening());
    }
    QList<int> connects;
    client->OnConnect = [&](QObject *, TSocket *s) {
        connects << s->LastError();
        // Also runs after a failed connect; the check on messages->shown below demands that this
        // brings up no message.
        s->SendText("someone\r\n");
    };
    client->OnRead = [&](QObject *, TSocket *s) {
        char buffer[2000];
        s->Receive(buffer, sizeof buffer);
    };
    client->OnDisconnect = [&](QObject *, TSocket *s) { s->Close(); };
    client->SetHost("dual.example");
    client->SetPort(port);
    client->Open();
    QTRY_COMPARE_WITH_TIMEOUT(connects.size(), 1, 5000);
    if (listening.isEmpty()) {
        QCOMPARE(connects.front(), 10061);
        QVERIFY(!client->Connected());
    } else {
        QCOMPARE(connects.front(), 0);
        QCOMPARE(client->Address(), ShortText(listening));
        QTRY_COMPARE_WITH_TIMEOUT(peer->received, QByteArray("someone\r\n"), 5000);
    }
    // A report for an earlier address could arrive late, so events run once more before the count
    // is checked again.
    settle();
    QCOMPARE(connects.size(), 1);
    QVERIFY(messages->shown.isEmpty());
    // OnDisconnect may have closed the socket already, which is harmless because a repeated Close
    // after an Open does not raise.
    client->Close();
    settle();
    QCOMPARE(SocketsLib::openSocketCount(), 0);
}

void TestClientSocket6::familyLimitsTheAddresses_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<QByteArray>("connectsTo"); // empty: no address of that family
    QTest::newRow("IPv6 only, name of both")
        << int(SocketsLib::AF_INET6_FAMILY) << QByteArray("dual.example") << QByteArray("::1");
    QTest::newRow("IPv4 only, name of both")
        << int(SocketsLib::AF_INET_FAMILY) << QByteArray("dual.example") << QByteArray("127.0.0.1");
    // A literal of the wrong family is not converted or ignored; it counts as a host without a
    // matching address, so Open must raise.
    QTest::newRow("IPv4 only, IPv6 address")
        << int(SocketsLib::AF_INET_FAMILY) << QByteArray("::1") << QByteArray();
    QTest::newRow("IPv6 only, IPv4 address")
        << int(SocketsLib::AF_INET6_FAMILY) << QByteArray("127.0.0.1") << QByteArray();
}

void TestClientSocket6::familyLimitsTheAddresses()
{
    QFETCH(int, family);
    QFETCH(QByteArray, host);
    QFETCH(QByteArray, connectsTo);
    // The test resolver answers names; address texts the system reads.
    if (host == "dual.example")
        resolveEveryNameTo({"127.0.0.1", "::1"});
    else
        SocketsLib::setHostResolverForTesting({});
    const uint16_t port = portClosedOnBoth();
    QVERIFY(port != 0);
    std::optional<Peer6> peer;
    if (!connectsTo.isEmpty())
        peer.emplace("x\r\n", QHostAddress(QString::fromLatin1(connectsTo)), port);
    // -1 means OnConnect has not run yet, so waiting for 0 waits for a successful connect.
    int connected = -1;
    client->OnConnect = [&](QObject *, TSocket *s) { connected = s->LastError(); };
    client->AddressFamily = family;
    client->SetHost(ShortText(host));
    client->SetPort(port);
    if (connectsTo.isEmpty()) {
        // With no address of the wanted family, Open raises at once instead of reporting through
        // OnConnect. The first call proves the throw, the second reads the message, so a failed
        // Open must also leave the component ready for another try.
        QVERIFY_THROWS_EXCEPTION(ESockError, client->Open());
        try {
            client->Open();
        } catch (const ESockError &e) {
            QCOMPARE(QByteArray(e.what()),
                QByteArray("Error 11004 (Valid name, no data record of requested type) finding "
                           "address for host"));
        }
        return;
    }
    client->Open();
    QTRY_COMPARE_WITH_TIMEOUT(connected, 0, 5000);
    QCOMPARE(client->Address(), ShortText(connectsTo));
    client->Close();
}

QTEST_GUILESS_MAIN(TestClientSocket6)
#include "tst_clientsocket6.moc"
