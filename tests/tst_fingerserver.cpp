// The Finger server on loopback: requests and their answers, the log, the
// five slots and the busy answer, unsafe names, a port in use, the addresses
// it listens on, the idle limit.
#include "tst_fingerserver_support.h"

#include <QDir>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QTcpServer>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// How many of this process's descriptors are open on the directory at path.
int descriptorsOn(const QString &path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd :
        fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        if (QFile::symLinkTarget(fds.filePath(fd)) == target)
            ++count;
    }
    return count;
}

} // namespace

class TestFingerServer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void answersRequest_data();
    void answersRequest();
    void logLineForEachCompletedRequest();
    void sixthClientTakesTheLongestWaitingSlot();
    void sixHonestClientsTheSixthIsBusy_data();
    void sixHonestClientsTheSixthIsBusy();
    void unsafeNamesServeNothing_data();
    void unsafeNamesServeNothing();
    void portInUseReportsBindFailure();
    void bothFamiliesShareTheTable();
    void ipv6ClientsCountBySource();
    void serverAddressRestricts_data();
    void serverAddressRestricts();
    void linkLocalAddressWithItsInterface_data();
    void linkLocalAddressWithItsInterface();
    void idleConnectionsAreEnded_data();
    void idleConnectionsAreEnded();
    void directoryLetGoWhenIdle();

private:
    std::unique_ptr<ServerFixture> m_fixture;
};

void TestFingerServer::init()
{
    m_fixture = std::make_unique<ServerFixture>();
    QVERIFY(m_fixture->start());
    m_fixture->writePlan(QStringLiteral("joe.pln"), "Joe's plan\r\n");
    m_fixture->writePlan(QStringLiteral("jo.pln"), "plan of jo");
    m_fixture->writePlan(QStringLiteral("defaults.pln"), "the defaults");
    m_fixture->writePlan(QStringLiteral(".pln"), "nameless");
    m_fixture->writePlan(QStringLiteral("empty.pln"), QByteArray());
    m_fixture->writePlan(QStringLiteral("two-k.pln"), patternPlan(2000));
}

void TestFingerServer::cleanup()
{
    m_fixture.reset();
}

// parts holds the writes in which the request is sent, answer the bytes expected before the server
// closes, logged the name at the end of the log line.
void TestFingerServer::answersRequest_data()
{
    QTest::addColumn<QList<QByteArray>>("parts");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QByteArray>("logged");

    const QByteArray noFile = "Server is up. No file to send.\r\n";
    QTest::newRow("joe") << QList<QByteArray> {"joe\r\n"} << QByteArray("Joe's plan\r\n")
                         << QByteArray("joe");
    QTest::newRow("CR LF alone") << QList<QByteArray> {"\r\n"} << QByteArray("the defaults")
                                 << QByteArray("defaults");
    QTest::newRow("split over four reads") << QList<QByteArray> {"j", "o", "e", "\r\n"}
                                           << QByteArray("Joe's plan\r\n") << QByteArray("joe");
    // The line end is taken to be two bytes long whatever it is: "joe" and LF are 4 bytes, of
    // which 2 remain, so the plan of jo is sent.
    QTest::newRow("LF without CR drops two bytes")
        << QList<QByteArray> {"joe\n"} << QByteArray("plan of jo") << QByteArray("jo");
    // One byte less two leaves an empty name, which gives .pln and not the default plan that CR LF
    // gets.
    QTest::newRow("LF alone") << QList<QByteArray> {"\n"} << QByteArray("nameless") << QByteArray();
    // The log shows the request as received; the plan is the name after "/W".
    QTest::newRow("verbose /W") << QList<QByteArray> {"/W joe\r\n"} << QByteArray("Joe's plan\r\n")
                                << QByteArray("/W joe");
    QTest::newRow("verbose /W alone")
        << QList<QByteArray> {"/W\r\n"} << QByteArray("the defaults") << QByteArray("/W");
    QTest::newRow("no such plan") << QList<QByteArray> {"nobody\r\n"} << noFile
                                  << QByteArray("nobody");
    QTest::newRow("plan of 0 bytes")
        << QList<QByteArray> {"empty\r\n"} << QByteArray() << QByteArray("empty");
    QTest::newRow("plan of exactly 2000 bytes")
        << QList<QByteArray> {"two-k\r\n"} << patternPlan(2000) << QByteArray("two-k");
    // Kept to 255 bytes, the path is then too long for any directory.
    const QByteArray longName(300, 'q');
    // 302 bytes are sent in parts of 150 and 152. Of the 255 kept, the last two are dropped as if
    // they were the line end, which leaves 253 in the log.
    QTest::newRow("300-byte request")
        << QList<QByteArray> {longName.left(150), longName.mid(150) + "\r\n"} << noFile
        << longName.left(253);
}

void TestFingerServer::answersRequest()
{
    QFETCH(QList<QByteArray>, parts);
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, logged);

    Client client(m_fixture->port);
    QTRY_COMPARE_WITH_TIMEOUT(m_fixture->server->ActiveConnections(), 1, 5000);
    for (const QByteArray &part : parts) {
        client.send(part);
        // Each part arrives as a read of its own.
        QTest::qWait(30);
    }
    QTRY_VERIFY_WITH_TIMEOUT(client.closed, 5000);
    QCOMPARE(client.received, answer);
    QCOMPARE(m_fixture->server->ActiveConnections(), 0);
    QCOMPARE(m_fixture->server->CountActiveSlots(), 0);

    const QList<QByteArray> lines = m_fixture->logLines();
    QCOMPARE(lines.size(), 1);
    // Takes off the CR that logLines leaves at the end. A full line of 255 bytes also holds the
    // peer's name and the date, whose length varies, so only the first 100 bytes of a long name
    // are compared.
    const QByteArray line = lines[0].chopped(1);
    // A long name cuts the line at 255 bytes, so its final "." is gone.
    if (line.size() == 255)
        QVERIFY(line.contains(". Looking at " + logged.left(100)));
    else
        QVERIFY2(line.endsWith(". Looking at " + logged + '.'), line.constData());
    QVERIFY(lines[0].endsWith("\r"));
    QCOMPARE(m_fixture->messages, QStringList());
}

void TestFingerServer::logLineForEachCompletedRequest()
{
    // A client that leaves before its line is complete gets no log line.
    {
        Client early(m_fixture->port);
        QTRY_COMPARE_WITH_TIMEOUT(m_fixture->server->ActiveConnections(), 1, 5000);
        early.send("jo");
        QTest::qWait(30);
        // Drops the connection with "jo" sent and no line end. The wait for a count of 0 makes
        // sure the server has dealt with this client before the log is counted.
        early.socket.abort();
        QTRY_COMPARE_WITH_TIMEOUT(m_fixture->server->ActiveConnections(), 0, 5000);
    }
    Client client(m_fixture->port);
    client.send("joe\r\n");
    QTRY_VERIFY_WITH_TIMEOUT(client.closed, 5000);

    const QList<QByteArray> lines = m_fixture->logLines();
    QCOMPARE(lines.size(), 1);
    // 127.0.0.1 has a name in every resolver set-up; the date is the locale's.
    QVERIFY2(
        lines[0].startsWith("Connection from localhost. Date and time: "), lines[0].constData());
    QVERIFY(lines[0].endsWith(". Looking at joe.\r"));
}

// Five clients that have not sent their request hold the table; a sixth
// waits, and once the grace has passed, the one admitted first gives its
// place up to it: it is told the server is busy. The busy answer for a table
// of five real transfers is in the hostile suite.
void TestFingerServer::sixthClientTakesTheLongestWaitingSlot()
{
    FingerServer &server = *m_fixture->server;
    std::vector<std::unique_ptr<Client>> five;
    for (int i = 0; i < 5; ++i) {
        five.push_back(std::make_unique<Client>(m_fixture->port));
        // Waiting for each connect fixes the order: the first client is the one that has waited
        // longest when the sixth arrives.
        QTRY_COMPARE_WITH_TIMEOUT(server.ActiveConnections(), i + 1, 5000);
        // The first client of an empty table takes slot 5, the next slot 4.
        QVERIFY(!server.Table.slot(5 - i).isFree());
        // The search gives the highest free slot: 4 after the first client, 1 after the fourth,
        // and -1 once slot 1 is taken by the fifth.
        QCOMPARE(server.Table.FindFreeSlot(), 4 - i == 0 ? -1 : 4 - i);
    }

    Client sixth(m_fixture->port);
    QTRY_VERIFY_WITH_TIMEOUT(five[0]->closed, 5000);
    QCOMPARE(five[0]->received, QByteArray("Server is busy.\r\n"));
    QCOMPARE(server.ActiveConnections(), 5);
    QVERIFY(!server.Table.slot(5).isFree());
    sixth.send("joe\r\n");
    QTRY_VERIFY_WITH_TIMEOUT(sixth.closed, 5000);
    QCOMPARE(sixth.received, QByteArray("Joe's plan\r\n"));

    // The others are served all the same; a freed slot takes the next client.
    five[2]->send("joe\r\n");
    QTRY_VERIFY_WITH_TIMEOUT(five[2]->closed, 5000);
    QCOMPARE(five[2]->received, QByteArray("Joe's plan\r\n"));
    QCOMPARE(server.ActiveConnections(), 3);
    // Slots 5 and 3 are free now, from the sixth client and from five[2]; the search gives 5, and
    // the next client gets it.
    QCOMPARE(server.Table.FindFreeSlot(), 5);
    Client next(m_fixture->port);
    QTRY_COMPARE_WITH_TIMEOUT(server.ActiveConnections(), 4, 5000);
    QVERIFY(!server.Table.slot(5).isFree());
    for (const auto &client : five) {
        // five[0] and five[2] are closed already. The three others ask for the default plan, which
        // with the two answers above makes the five log lines counted below; next sends nothing.
        if (client->closed)
            continue;
        client->send("\r\n");
        QTRY_VERIFY_WITH_TIMEOUT(client->closed, 5000);
        QCOMPARE(client->received, QByteArray("the defaults"));
    }
    // The ended client leaves no log line.
    QCOMPARE(m_fixture->logLines().size(), 5);
}

void TestFingerServer::sixHonestClientsTheSixthIsBusy_data()
{
    QTest::addColumn<bool>("sixthFirst");
    QTest::newRow("the sixth's line first") << true;
    QTest::newRow("the sixth's line last") << false;
}

// Six clients connect in a row and each sends its line a little later, well
// within the grace: the first five are answered and the sixth is told the
// server is busy, whichever line comes first.
void TestFingerServer::sixHonestClientsTheSixthIsBusy()
{
    QFETCH(bool, sixthFirst);
    FingerServer &server = *m_fixture->server;
    std::vector<std::unique_ptr<Client>> six;
    for (int i = 0; i < 6; ++i) {
        six.push_back(std::make_unique<Client>(m_fixture->port));
        QTRY_COMPARE_WITH_TIMEOUT(server.ActiveConnections(), std::min(i + 1, 5), 5000);
    }
    QTRY_COMPARE_WITH_TIMEOUT(server.waitingCount(), 1, 5000);
    if (sixthFirst)
        six[5]->send("joe\r\n");
    for (int i = 0; i < 5; ++i)
        six[size_t(i)]->send("joe\r\n");
    if (!sixthFirst)
        six[5]->send("joe\r\n");
    for (int i = 0; i < 6; ++i) {
        QTRY_VERIFY_WITH_TIMEOUT(six[size_t(i)]->closed, 5000);
        QCOMPARE(six[size_t(i)]->received,
            i < 5 ? QByteArray("Joe's plan\r\n") : QByteArray("Server is busy.\r\n"));
    }
    QCOMPARE(server.counters().GaveWay, 0);
    QCOMPARE(m_fixture->logLines().size(), 5);
}

void TestFingerServer::unsafeNamesServeNothing_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QString>("setup");

    // The length is given because a text read up to its first NUL would end at "jo", which is a
    // real plan.
    QTest::newRow("NUL in the name") << QByteArray("jo\0e\r\n", 6) << QString();
    QTest::newRow("control character") << QByteArray("jo\x01\r\n") << QString();
    QTest::newRow("parent directory") << QByteArray("../outside\r\n") << QString();
    QTest::newRow("backslash step") << QByteArray("..\\outside\r\n") << QString();
    QTest::newRow("absolute path") << QByteArray("/etc/passwd\r\n") << QString();
    QTest::newRow("drive and colon") << QByteArray("c:outside\r\n") << QString();
    // Taken as a pattern, j* would match joe.pln and jo.pln.
    QTest::newRow("wildcard is literal") << QByteArray("j*\r\n") << QString();
    // Opening a FIFO for reading can block until a writer comes, which would hold up the server;
    // the client would then get no answer in time.
    QTest::newRow("FIFO named x.pln") << QByteArray("x\r\n") << QStringLiteral("fifo");
    QTest::newRow("directory named d.pln") << QByteArray("d\r\n") << QStringLiteral("dir");
    QTest::newRow("link to another user's file")
        << QByteArray("link\r\n") << QStringLiteral("foreign link");
}

void TestFingerServer::unsafeNamesServeNothing()
{
    QFETCH(QByteArray, request);
    QFETCH(QString, setup);

    // Holds a file with content that must not come back. It is copied next to the server directory
    // too, where the steps up in the requests would lead.
    QTemporaryDir outside;
    QFile secret(outside.filePath(QStringLiteral("outside.pln")));
    QVERIFY(secret.open(QIODevice::WriteOnly));
    secret.write("secret");
    secret.close();
    // The server directory is a sibling: "../outside" would reach it from there.
    QVERIFY(
        QFile::copy(secret.fileName(), m_fixture->dir.path() + QStringLiteral("/../outside.pln"))
        || QFile::exists(m_fixture->dir.path() + QStringLiteral("/../outside.pln")));
    if (setup == QLatin1String("fifo"))
        QCOMPARE(
            ::mkfifo(QFile::encodeName(m_fixture->path(QStringLiteral("x.pln"))).constData(), 0644),
            0);
    if (setup == QLatin1String("dir"))
        QVERIFY(QDir(m_fixture->dir.path()).mkdir(QStringLiteral("d.pln")));
    // A link whose target belongs to another user is refused, though the name itself is a plain
    // one. Changing the owner needs root, hence the skip.
    if (setup == QLatin1String("foreign link")) {
        if (::geteuid() != 0)
            QSKIP("giving a file to another user needs root");
        QVERIFY(::chown(QFile::encodeName(secret.fileName()).constData(), 65534, 65534) == 0);
        QVERIFY(QFile::link(secret.fileName(), m_fixture->path(QStringLiteral("link.pln"))));
    }

    Client client(m_fixture->port);
    client.send(request);
    QTRY_VERIFY_WITH_TIMEOUT(client.closed, 5000);
    // The answer is the same as for a plan that does not exist, so the client does not learn why
    // it was refused.
    QCOMPARE(client.received, QByteArray("Server is up. No file to send.\r\n"));
    QCOMPARE(m_fixture->server->ActiveConnections(), 0);
    // The log shows the name as received, with its control bytes escaped.
    const QList<QByteArray> lines = m_fixture->logLines();
    QCOMPARE(lines.size(), 1);
    QVERIFY(!lines[0].chopped(1).contains('\0'));
    QVERIFY(!lines[0].chopped(1).contains('\x01'));
    // The copy lies beside the fixture's directory, so it has to be removed by hand. After a
    // failed check this line is not reached; the copy then stays and is accepted by the exists()
    // test above.
    QFile::remove(m_fixture->dir.path() + QStringLiteral("/../outside.pln"));
}

void TestFingerServer::portInUseReportsBindFailure()
{
    // Holds a port for the whole test, so the server's bind to the same port must fail.
    QTcpServer other;
    QVERIFY(other.listen(QHostAddress::LocalHost, 0));
    FingerServer server(m_fixture->log, [] { return ShortText("/nonexistent"); });
    server.FingerPort = other.serverPort();
    QVERIFY(!server.StartServer());
    QCOMPARE(m_fixture->messages, QStringList {QStringLiteral("Bind failed. Server is down.")});
    QCOMPARE(server.listeningPort(), 0);

    // The other server still answers.
    Client client(m_fixture->port);
    client.send("joe\r\n");
    QTRY_VERIFY_WITH_TIMEOUT(client.closed, 5000);
    QCOMPARE(client.received, QByteArray("Joe's plan\r\n"));
}

namespace {

// Finds out by trying: a listen on ::1 fails where the address does not exist. The probe gives its
// port back when it goes out of scope.
bool ipv6LoopbackAvailable()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHostIPv6, 0);
}

// How the log names a peer: the name the system's resolver gives its address,
// else the address.
QByteArray reverseName(const QString &address)
{
    // Given an address, fromName looks up its name and waits for the answer. The result depends on
    // the machine, so the expected log names are taken from here and not fixed in the test.
    return QHostInfo::fromName(address).hostName().toUtf8();
}

} // namespace

// One listening socket takes clients of both families into the one table.
void TestFingerServer::bothFamiliesShareTheTable()
{
    if (!ipv6LoopbackAvailable())
        QSKIP("this machine has no IPv6 loopback address");
    const QString v6 = QStringLiteral("::1");
    const QString v4 = QStringLiteral("127.0.0.1");
    std::vector<std::unique_ptr<Client>> five;
    // IPv6 and IPv4 alternate, so the first, longest-waiting client is an IPv6 one and is ended by
    // a sixth that comes over IPv4.
    for (const QString &host : {v6, v4, v6, v4, v6}) {
        five.push_back(std::make_unique<Client>(m_fixture->port, host));
        QTRY_COMPARE_WITH_TIMEOUT(m_fixture->server->ActiveConnections(), int(five.size()), 5000);
    }
    // A sixth of either family makes room in the one table.
    Client sixth(m_fixture->port, v4);
    QTRY_VERIFY_WITH_TIMEOUT(five[0]->closed, 5000);
    QCOMPARE(five[0]->received, QByteArray("Server is busy.\r\n"));
    QCOMPARE(m_fixture->server->ActiveConnections(), 5);
    sixth.send("joe\r\n");
    five[1]->send("joe\r\n");
    five[2]->send("joe\r\n");
    QTRY_VERIFY_WITH_TIMEOUT(sixth.closed && five[1]->closed && five[2]->closed, 5000);
    QCOMPARE(sixth.received, QByteArray("Joe's plan\r\n"));
    QCOMPARE(five[1]->received, QByteArray("Joe's plan\r\n"));
    QCOMPARE(five[2]->received, QByteArray("Joe's plan\r\n"));
    // Each peer is logged by its reverse name (or address), whatever its family.
    QStringList names;
    for (const QByteArray &line : m_fixture->logLines())
        names << QString::fromUtf8(line.left(line.indexOf(". Date and time: ")));
    // Requests sent on three connections at once may finish in another order, so both lists are
    // sorted. One IPv6 and two IPv4 clients were served; the ended one and the two that sent
    // nothing leave no line.
    names.sort();
    QStringList expected {QStringLiteral("Connection from ") + QString::fromUtf8(reverseName(v6)),
        QStringLiteral("Connection from ") + QString::fromUtf8(reverseName(v4)),
        QStringLiteral("Connection from ") + QString::fromUtf8(reverseName(v4))};
    expected.sort();
    QCOMPARE(names, expected);
}

// The per-source limit holds for IPv6 clients as for IPv4 ones, apart.
void TestFingerServer::ipv6ClientsCountBySource()
{
    if (!ipv6LoopbackAvailable())
        QSKIP("this machine has no IPv6 loopback address");
    m_fixture->server->PerSourceLimit = 1;
    Client first(m_fixture->port, QStringLiteral("::1"));
    QTRY_COMPARE_WITH_TIMEOUT(m_fixture->server->ActiveConnections(), 1, 5000);
    Client second(m_fixture->port, QStringLiteral("::1"));
    QTRY_VERIFY_WITH_TIMEOUT(second.closed, 5000);
    QCOMPARE(second.received, QByteArray("Server is busy.\r\n"));
    Client other(m_fixture->port, QStringLiteral("127.0.0.1"));
    QTRY_COMPARE_WITH_TIMEOUT(m_fixture->server->ActiveConnections(), 2, 5000);
    m_fixture->server->PerSourceLimit = 0;
}

// ipv4 and ipv6 tell which loopback clients are to be answered. A row with a refusal expects the
// server to stay down, and both are false there.
void TestFingerServer::serverAddressRestricts_data()
{
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<bool>("ipv4"); // an IPv4 client is answered
    QTest::addColumn<bool>("ipv6");
    QTest::addColumn<QByteArray>("refusal"); // part of the reason when the server stays down
    QTest::newRow("IPv4 loopback") << QByteArray("127.0.0.1") << true << false << QByteArray();
    QTest::newRow("IPv6 loopback") << QByteArray("::1") << false << true << QByteArray();
    QTest::newRow("every IPv4 address") << QByteArray("0.0.0.0") << true << false << QByteArray();
    QTest::newRow("every address") << QByteArray("::") << true << true << QByteArray();
    QTest::newRow("IPv4 loopback in IPv6 form")
        << QByteArray("::ffff:127.0.0.1") << true << false << QByteArray();

    const QByteArray notAddress = "is not an IPv4 or IPv6 address";
    QTest::newRow("not an address") << QByteArray("localhost") << false << false << notAddress;
    QTest::newRow("IPv4 in hexadecimal")
        << QByteArray("0x7f.0.0.1") << false << false << notAddress;
    QTest::newRow("every IPv4 address as 0") << QByteArray("0") << false << false << notAddress;
    QTest::newRow("IPv6 in brackets") << QByteArray("[::1]") << false << false << notAddress;

    // They bind, but no client can connect to them.
    const QByteArray multicast = "is a multicast address";
    const QByteArray broadcast = "is a broadcast address";
    QTest::newRow("IPv4 multicast") << QByteArray("224.0.0.1") << false << false << multicast;
    QTest::newRow("last IPv4 multicast")
        << QByteArray("239.255.255.255") << false << false << multicast;
    QTest::newRow("IPv6 multicast") << QByteArray("ff02::1") << false << false << multicast;
    QTest::newRow("IPv4 multicast in IPv6 form")
        << QByteArray("::ffff:224.0.0.1") << false << false << multicast;
    QTest::newRow("broadcast") << QByteArray("255.255.255.255") << false << false << broadcast;
    QTest::newRow("broadcast of the loopback network")
        << QByteArray("127.255.255.255") << false << false << broadcast;
    QTest::newRow("broadcast in IPv6 form")
        << QByteArray("::ffff:255.255.255.255") << false << false << broadcast;

    // Every address, written so that it looks like one address.
    QTest::newRow("every IPv4 address in IPv6 form") << QByteArray(
        "::ffff:0.0.0.0") << false << false << QByteArray("is another spelling of 0.0.0.0");
    QTest::newRow("every address written out") << QByteArray("0:0:0:0:0:0:0:0") << false << false
                                               << QByteArray("is another spelling of ::");
    QTest::newRow("every address with an IPv4 tail")
        << QByteArray("::0.0.0.0") << false << false << QByteArray("is another spelling of ::");

    const QByteArray noInterface = "names no network interface";
    // Link-local addresses belong to one link and may repeat on another, so the address alone does
    // not say which interface is meant.
    QTest::newRow("link-local without interface")
        << QByteArray("fe80::1") << false << false << QByteArray("needs its interface after %");
    QTest::newRow("unknown interface")
        << QByteArray("fe80::1%tolvane-none") << false << false << noInterface;
    QTest::newRow("interface number 0") << QByteArray("fe80::1%0") << false << false << noInterface;
    QTest::newRow("empty interface") << QByteArray("fe80::1%") << false << false << noInterface;
    QTest::newRow("interface on a loopback address")
        << QByteArray("::1%lo") << false << false << QByteArray("only a link-local address");
    // lo has no fe80::1: the bind gets as far as the address (10049), which it
    // would not without the interface (10022, invalid argument).
    const QByteArray notOnInterface = "Error 10049";
    QTest::newRow("link-local, interface by name")
        << QByteArray("fe80::1%lo") << false << false << notOnInterface;
    QTest::newRow("link-local, interface by number") << QByteArray("fe80::1%")
            + QByteArray::number(QNetworkInterface::interfaceIndexFromName(QStringLiteral("lo")))
                                                     << false << false << notOnInterface;
}

void TestFingerServer::serverAddressRestricts()
{
    QFETCH(QByteArray, address);
    QFETCH(bool, ipv4);
    QFETCH(bool, ipv6);
    QFETCH(QByteArray, refusal);
    if (!ipv6LoopbackAvailable())
        QSKIP("this machine has no IPv6 loopback address");
    FingerServer server(
        m_fixture->log, [this] { return ShortText(QFile::encodeName(m_fixture->dir.path())); });
    // Port 0 lets the system choose; listeningPort() tells the clients below which one it was.
    server.FingerPort = 0;
    server.ServerAddress = ShortText(address);
    const bool listening = server.StartServer();
    QCOMPARE(listening, refusal.isEmpty());
    if (!listening) {
        // A mistyped address never widens to every address.
        QCOMPARE(m_fixture->messages, QStringList {QStringLiteral("Bind failed. Server is down.")});
        // The user's message is the same for each refusal, so the reason is looked for in
        // startFailure().
        QVERIFY2(server.startFailure().bytes().contains(refusal), server.startFailure().data());
        return;
    }
    Client client4(server.listeningPort(), QStringLiteral("127.0.0.1"));
    Client client6(server.listeningPort(), QStringLiteral("::1"));
    client4.send("joe\r\n");
    client6.send("joe\r\n");
    // A client whose connect is refused gets no answer to wait for, so the state of its socket
    // ends the wait as well.
    QTRY_VERIFY_WITH_TIMEOUT(
        client4.closed || client4.socket.state() == QAbstractSocket::UnconnectedState, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(
        client6.closed || client6.socket.state() == QAbstractSocket::UnconnectedState, 5000);
    // The family not listened on is judged by what this server answered:
    // another test's server may hold the same port number in that family.
    if (ipv4)
        QCOMPARE(client4.received, QByteArray("Joe's plan\r\n"));
    if (ipv6)
        QCOMPARE(client6.received, QByteArray("Joe's plan\r\n"));
    // 1 when a single family is listened on, 2 for ::. The count also shows that the client of the
    // other family got no plan from this server.
    QCOMPARE(server.counters().PlanAnswers, int(ipv4) + int(ipv6));
}

void TestFingerServer::linkLocalAddressWithItsInterface_data()
{
    QTest::addColumn<QString>("address"); // empty: this machine has none
    QTest::addColumn<QString>("zone");
    QString address;
    QNetworkInterface owner;
    for (const QNetworkInterface &candidate : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry &entry : candidate.addressEntries()) {
            // The first link-local IPv6 address found is kept; later ones are passed over because
            // address is no longer empty.
            if (address.isEmpty() && entry.ip().isLinkLocal()
                && entry.ip().protocol() == QAbstractSocket::IPv6Protocol) {
                // The text may carry its interface, as in fe80::1%eth0; the part before % is kept,
                // because the test adds the interface again by name or number.
                address = entry.ip().toString().section(QLatin1Char('%'), 0, 0);
                owner = candidate;
            }
        }
    }
    QTest::newRow("interface by name") << address << owner.name();
    QTest::newRow("interface by number") << address << QString::number(owner.index());
}

// A server on a link-local address of this machine, reached over it.
void TestFingerServer::linkLocalAddressWithItsInterface()
{
    QFETCH(QString, address);
    QFETCH(QString, zone);
    if (address.isEmpty())
        QSKIP("no local interface has a link-local IPv6 address");
    const QString scoped = address + QLatin1Char('%') + zone;
    FingerServer server(
        m_fixture->log, [this] { return ShortText(QFile::encodeName(m_fixture->dir.path())); });
    server.FingerPort = 0;
    server.ServerAddress = ShortText(scoped.toLatin1());
    QVERIFY2(server.StartServer(), server.startFailure().data());
    Client client(server.listeningPort(), scoped);
    client.send("joe\r\n");
    QTRY_VERIFY_WITH_TIMEOUT(client.closed, 5000);
    QCOMPARE(client.received, QByteArray("Joe's plan\r\n"));
    // The same port on ::1 must not answer, since the server listens on the link-local address
    // alone.
    Client loopback(server.listeningPort(), QStringLiteral("::1"));
    QTRY_COMPARE_WITH_TIMEOUT(loopback.socket.state(), QAbstractSocket::UnconnectedState, 5000);
    QCOMPARE(loopback.received, QByteArray());
}

// The first bytes are sent at once, the trickle byte by byte; neither holds a line end, so no
// request is completed.
void TestFingerServer::idleConnectionsAreEnded_data()
{
    QTest::addColumn<QByteArray>("trickle"); // sent one byte every 200 ms
    QTest::addColumn<QByteArray>("first");

    QTest::newRow("silent") << QByteArray() << QByteArray();
    QTest::newRow("part of a line") << QByteArray() << QByteArray("jo");
    // 20 bytes at 200 ms apart keep the client busy for 4 s, longer than the 3.5 s allowed below.
    QTest::newRow("trickling") << QByteArray("abcdefghijklmnopqrst") << QByteArray();
}

void TestFingerServer::idleConnectionsAreEnded()
{
    QFETCH(QByteArray, trickle);
    QFETCH(QByteArray, first);

    m_fixture->server->setIdleSeconds(1);
    Client client(m_fixture->port);
    QTRY_COMPARE_WITH_TIMEOUT(m_fixture->server->ActiveConnections(), 1, 5000);
    client.send(first);
    QElapsedTimer waited;
    waited.start();
    for (const char c : trickle) {
        if (client.closed)
            break;
        client.send(QByteArray(1, c));
        QTest::qWait(200);
    }
    QTRY_VERIFY_WITH_TIMEOUT(client.closed, 5000);
    // A limit that started again with each byte would last past the 4 s of the trickle. The bound
    // of 3.5 s therefore shows that bytes without a line end do not prolong the connection.
    QVERIFY(waited.elapsed() < 3500);
    QCOMPARE(client.received, QByteArray());
    QCOMPARE(m_fixture->server->ActiveConnections(), 0);
    QCOMPARE(m_fixture->logLines().size(), 0);

    // With the limit off, a silent client keeps its slot.
    m_fixture->server->setIdleSeconds(0);
    Client patient(m_fixture->port);
    QTRY_COMPARE_WITH_TIMEOUT(m_fixture->server->ActiveConnections(), 1, 5000);
    // Longer than the 1 s limit used above, so a limit still at work would show.
    QTest::qWait(1500);
    QVERIFY(!patient.closed);
    QCOMPARE(m_fixture->server->ActiveConnections(), 1);
}

// The directory's handle is kept while a slot is busy, so that requests in a
// crowd do not open it each time, and let go soon after none is, so that the
// file system it is on can be unmounted.
void TestFingerServer::directoryLetGoWhenIdle()
{
    const QString directory = m_fixture->dir.path();
    Client waiting(m_fixture->port);
    QTRY_COMPARE_WITH_TIMEOUT(m_fixture->server->ActiveConnections(), 1, 5000);
    {
        Client asking(m_fixture->port);
        asking.send("joe\r\n");
        QTRY_VERIFY_WITH_TIMEOUT(asking.closed, 5000);
        QCOMPARE(asking.received, QByteArray("Joe's plan\r\n"));
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_fixture->server->ActiveConnections(), 1, 5000);
    QCOMPARE(descriptorsOn(directory), 1);
    waiting.send("jo\r\n");
    QTRY_VERIFY_WITH_TIMEOUT(waiting.closed, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(m_fixture->server->ActiveConnections(), 0, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(descriptorsOn(directory), 0, 5000);
}

// The tests need the event loop but no display. The moc output follows because the Q_OBJECT class
// is defined in this source file.
QTEST_GUILESS_MAIN(TestFingerServer)
#include "tst_fingerserver.moc"
