// The Finger server under hostile clients on loopback: a flood of
// connections, silent ones, resets, half-closes, slow readers and a request
// that never ends. After each: the server still answers, no descriptor is
// left open, memory is back near where it was, and the log holds one line
// per completed request.
#include "platform/SocketsLib.h"
#include "platform/UserMessages.h"
#include "server/ConnectionLog.h"
#include "server/FingerServer.h"
#include "server/LingeringCloses.h"
#include "sockets/ServerSocket.h"
#include "tst_faults_support.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr QByteArrayView Busy = "Server is busy.\r\n";
const QByteArray JoePlan = "Joe's plan\r\n";

// Whether a transfer waits for the client to take what was sent.
bool anySendPending(const FingerServer &server)
{
    for (int n = 1; n <= ConnectionTable::SlotCount; ++n) {
        if (server.Table.slot(n).SendPending)
            return true;
    }
    return false;
}

// The bytes the socket buffers take at once count for a transfer's average
// (some 32 KB on loopback, even with a receive buffer of 4 KB), so at the
// default rate a reader that takes nothing is slow only after a minute; the
// cases of slow readers set a higher rate, which such a reader falls below
// within the window.
constexpr int StalledReaderRate = 8192;

// Whether every slot holds a transfer that Admission may end as slow: past
// its window, and its average since the start below the rate.
bool allTransfersSlow(const FingerServer &server)
{
    for (int n = 1; n <= ConnectionTable::SlotCount; ++n) {
        const ConnectionSlot &slot = server.Table.slot(n);
        const ConnectionSlot::TakenSample *latest = slot.latestSample();
        if (!slot.SendPending || !latest || slot.TransferStart < 0)
            return false;
        const qint64 age = latest->at - slot.TransferStart;
        qint64 overWindow = 0;
        qint64 span = 0;
        qint64 from = 0;
        if (age < Admission::RateWindowMs || latest->taken * 1000 / age >= server.MinimumRate
            || !slot.takenOver(Admission::RateWindowMs, &overWindow, &span, &from)
            || overWindow * 1000 / span >= server.MinimumRate)
            return false;
    }
    return true;
}

// The server with its directory, log and recorded messages.
class Server
{
public:
    QTemporaryDir dir;
    ConnectionLog log;
    std::unique_ptr<FingerServer> server;
    QStringList messages;

    bool start(int idleSeconds)
    {
        m_idleSeconds = idleSeconds;
        UserMessages::setMessageSink([this](const QString &text) { messages << text; });
        if (!dir.isValid() || !log.open(ShortText(QFile::encodeName(logPath()))))
            return false;
        writePlan(QStringLiteral("joe.pln"), JoePlan);
        server = std::make_unique<FingerServer>(
            log, [this] { return ShortText(QFile::encodeName(dir.path())); });
        server->FingerPort = 0;
        server->setIdleSeconds(idleSeconds);
        return server->StartServer() && server->listeningPort() != 0;
    }
    ~Server()
    {
        server.reset();
        log.close();
        UserMessages::setMessageSink({});
    }

    // The limits a case changed set back to those the server started with, so
    // that the check after each case asks a server of the usual kind.
    void restoreLimits()
    {
        server->setIdleSeconds(m_idleSeconds);
        server->MinimumRate = FingerServer::DefaultMinimumRate;
    }

    // Sets client's receive buffer, waits until it is connected and asks for
    // big.pln, the large plan of the slow-reader cases; false when it could not.
    bool askForLargePlan(RawClient &client, int receiveBuffer) const;

    uint16_t port() const { return server->listeningPort(); }
    QString logPath() const { return dir.filePath(QStringLiteral("tolvane.log")); }
    void writePlan(const QString &name, const QByteArray &bytes) const
    {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }
    int logLines() const
    {
        QFile file(logPath());
        return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : -1;
    }
    // One client asks for joe and must get the whole plan within timeoutMs.
    bool answersNormally(int timeoutMs = 5000) const
    {
        RawClient client(port());
        QDeadlineTimer deadline(timeoutMs);
        while (!client.writable() && !deadline.hasExpired())
            QTest::qWait(5);
        client.send("joe\r\n");
        while (!client.finished() && !deadline.hasExpired()) {
            QTest::qWait(5);
            client.readSome();
        }
        return client.eof() && client.received == JoePlan;
    }

private:
    int m_idleSeconds = 1;
};

// A resolver for reverse look-ups that knows 127.0.0.1 as localhost and never
// answers for any other address (until released at the end of the test), as
// a dead name server would. Shared with the look-up threads, which outlive
// the test's own objects.
class DeadResolver
{
public:
    int resolve(uint32_t address, QByteArray *name)
    {
        std::unique_lock lock(m_mutex);
        ++m_calls[address];
        if (address == htonl(INADDR_LOOPBACK)) {
            *name = "localhost";
            return 0;
        }
        m_wake.wait_for(lock, std::chrono::seconds(30), [this] { return m_released; });
        return SocketsLib::WSATRY_AGAIN;
    }
    int calls(const char *address)
    {
        in_addr a = {};
        ::inet_pton(AF_INET, address, &a);
        const std::lock_guard lock(m_mutex);
        return m_calls[a.s_addr];
    }
    void release()
    {
        const std::lock_guard lock(m_mutex);
        m_released = true;
        m_wake.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::map<uint32_t, int> m_calls;
    bool m_released = false;
};

// Lets the event loop run, stepMs at a time, until done() holds or timeoutMs
// has passed.
template<typename Done> bool pumpUntil(Done done, int timeoutMs, int stepMs = 5)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired())
        QTest::qWait(stepMs);
    return done();
}

bool Server::askForLargePlan(RawClient &client, int receiveBuffer) const
{
    client.setReceiveBuffer(receiveBuffer);
    return pumpUntil([&] { return client.writable(); }, 5000) && client.send("big\r\n") == 5;
}

// Five transfers to readers that take nothing, ended neither for their rate
// nor by the idle limit: every further client gets the busy answer.
std::vector<std::unique_ptr<RawClient>> fillWithStalledTransfers(Server &server)
{
    server.server->MinimumRate = 0;
    server.server->setIdleSeconds(0);
    server.writePlan(QStringLiteral("big.pln"), QByteArray(8 << 20, 'b'));
    std::vector<std::unique_ptr<RawClient>> five;
    for (int i = 0; i < ConnectionTable::SlotCount; ++i) {
        five.push_back(std::make_unique<RawClient>(server.port()));
        five.back()->setReceiveBuffer(4096);
        if (!pumpUntil([&] { return five.back()->writable(); }, 5000))
            return {};
        five.back()->send("big\r\n");
    }
    if (!pumpUntil([&] { return anySendPending(*server.server); }, 5000))
        return {};
    return five;
}

} // namespace

class TestServerFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void floodOfConnections();
    void silentConnectionsAreFreedByIdleLimit();
    void abruptEndsMidTransfer_data();
    void abruptEndsMidTransfer();
    void halfCloseEndsTheTransfer_data();
    void halfCloseEndsTheTransfer();
    void slowReaderDoesNotHoldOthersUp();
    void steadySlowReaderGetsTheWholePlan();
    void stalledReaderIsResetNotClosed();
    void cutOffMidTransferIsReset_data();
    void cutOffMidTransferIsReset();
    void endlessRequestStaysBounded();
    void deadReverseLookupsHoldUpNoOne();
    void perSourceLimit_data();
    void perSourceLimit();
    void fullTableMakesRoom_data();
    void fullTableMakesRoom();
    void reconnectingClients_data();
    void reconnectingClients();
    void cutSlowReaderComesBackOnProbation();
    void arrivedRequestIsNeverEnded();
    void answerEndsWithoutReset_data();
    void answerEndsWithoutReset();
    void clientsThatNeverCloseAreClosedInTime();
    void lateRequestOutlastsAFullLinger();

private:
    std::unique_ptr<Server> m_server;
    Resources m_before;
};

void TestServerFaults::initTestCase()
{
    // The first server makes the socket layer's lasting descriptors (its
    // readiness source); they are not a leak of any one case.
    Server warmUp;
    QVERIFY(warmUp.start(1));
    QVERIFY(warmUp.answersNormally());
}

void TestServerFaults::init()
{
    m_before = Resources::now();
    m_server = std::make_unique<Server>();
    QVERIFY(m_server->start(1));
}

void TestServerFaults::cleanup()
{
    const bool failed = QTest::currentTestFailed();
    if (!failed) {
        // Whatever the case did, the server answers the next client as usual.
        m_server->restoreLimits();
        QVERIFY(m_server->answersNormally());
        QTRY_COMPARE_WITH_TIMEOUT(m_server->server->ActiveConnections(), 0, 5000);
        QCOMPARE(m_server->server->CountActiveSlots(), 0);
    }
    m_server.reset();
    if (failed)
        return;
    verifyResourcesCameBack(m_before, 64 * 1024);
}

// 500 clients at once, which send their requests only after a while: five
// are admitted, some wait outside the table (silent slots give their places
// up to them past the grace), the others are told the server is busy or wait
// in the network stack beyond the listen backlog, unaccepted. Every client
// the server accepted gets its answer, the busy line or a reset.
void TestServerFaults::floodOfConnections()
{
    constexpr int Clients = 500;
    // Longer than the whole flood may take on a loaded machine: a client the
    // idle limit ended would get an orderly close with no answer, which is
    // none of the outcomes counted below.
    m_server->server->setIdleSeconds(90);
    int accepted = 0;
    // ServerSocketInfo does nothing; its place counts the accepts.
    m_server->server->ServerSocket->OnInfo = [&accepted](QObject *, TSockInfo code, TSocket *) {
        accepted += code == siAccepted ? 1 : 0;
    };
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < Clients; ++i)
        clients.push_back(std::make_unique<RawClient>(m_server->port()));
    std::vector<bool> sent(Clients, false);
    int maxActive = 0;
    int answered = 0;
    QElapsedTimer clock;
    clock.start();
    // Settled when all are answered, or when, after a few rounds of the
    // network stack's retries, everything accepted is answered and closed.
    const auto settled = [&] {
        answered = 0;
        for (int i = 0; i < Clients; ++i) {
            RawClient &c = *clients[size_t(i)];
            if (!sent[size_t(i)] && clock.elapsed() > 1500 && c.writable())
                sent[size_t(i)] = c.send("joe\r\n") == 5;
            c.readSome();
            answered += c.finished() ? 1 : 0;
        }
        maxActive = qMax(maxActive, m_server->server->ActiveConnections());
        const bool quiet = m_server->server->ServerSocket->Clients.Count() == 0;
        return answered == Clients || (quiet && answered == accepted && clock.elapsed() > 8000);
    };
    const bool hasSettled = pumpUntil(settled, 60000);
    m_server->server->ServerSocket->OnInfo = {};
    QVERIFY(hasSettled);

    int served = 0;
    int busy = 0;
    int ended = 0;
    for (size_t i = 0; i < clients.size(); ++i) {
        const RawClient &c = *clients[i];
        if (c.eof() && c.received == JoePlan)
            ++served;
        else if (c.eof() && c.received == Busy)
            ++busy;
        else if (c.failed() && c.received.isEmpty())
            ++ended; // made room for a newcomer before its request came
        else if (c.finished())
            qWarning("client %zu: eof %d, error %d, received \"%s\"", i, c.eof(), c.failed(),
                c.received.left(40).constData());
    }
    qInfo("%d connections in %lld ms: %d accepted, %d served, %d busy, %d ended for a "
          "newcomer, %d never accepted; at most %d admitted at once",
        Clients, clock.elapsed(), accepted, served, busy, ended, Clients - accepted, maxActive);
    QVERIFY(maxActive <= ConnectionTable::SlotCount);
    QVERIFY(served >= ConnectionTable::SlotCount);
    QCOMPARE(served + busy + ended, accepted);
    QCOMPARE(m_server->logLines(), served);
    QVERIFY(m_server->messages.isEmpty());
    clients.clear();
}

// Five clients that connect and say nothing hold every slot; with no
// newcomer, the idle limit ends the five, and the next client is served.
void TestServerFaults::silentConnectionsAreFreedByIdleLimit()
{
    std::vector<std::unique_ptr<RawClient>> silent;
    for (int i = 0; i < ConnectionTable::SlotCount; ++i)
        silent.push_back(std::make_unique<RawClient>(m_server->port()));
    QTRY_COMPARE_WITH_TIMEOUT(m_server->server->ActiveConnections(), 5, 5000);

    QVERIFY(pumpUntil(
        [&] {
            bool all = true;
            for (const auto &c : silent) {
                c->readSome();
                all = all && c->finished();
            }
            return all;
        },
        5000));
    for (const auto &c : silent)
        QVERIFY(c->received.isEmpty());
    QCOMPARE(m_server->server->ActiveConnections(), 0);
    QCOMPARE(m_server->logLines(), 0);
    QVERIFY(m_server->messages.isEmpty());
}

void TestServerFaults::abruptEndsMidTransfer_data()
{
    QTest::addColumn<bool>("reset");
    QTest::newRow("reset (SO_LINGER 0)") << true;
    QTest::newRow("orderly close") << false;
}

// The client goes away while a large plan is being sent: the transfer ends,
// the slot is freed, and the one log line of the request stays.
void TestServerFaults::abruptEndsMidTransfer()
{
    QFETCH(bool, reset);
    m_server->writePlan(QStringLiteral("big.pln"), QByteArray(20 << 20, 'b'));
    RawClient client(m_server->port());
    QVERIFY(m_server->askForLargePlan(client, 4096));
    QVERIFY(pumpUntil(
        [&] {
            client.readSome(4096);
            return client.received.size() >= 4096;
        },
        5000));
    if (reset)
        client.reset();
    else
        client.close();
    QTRY_COMPARE_WITH_TIMEOUT(m_server->server->ActiveConnections(), 0, 5000);
    QCOMPARE(m_server->logLines(), 1);
    qInfo() << "messages:" << m_server->messages;
}

void TestServerFaults::halfCloseEndsTheTransfer_data()
{
    QTest::addColumn<int>("planSize");
    QTest::newRow("small plan") << 12;
    QTest::newRow("plan larger than the socket buffers") << (8 << 20);
}

// A client that shuts down its sending side after the request has said it is
// done: the server takes that for the end of the connection. What fitted in at
// once arrives; a plan larger than the socket buffers stops there, with a clean
// close, the slot freed and the request logged once.
void TestServerFaults::halfCloseEndsTheTransfer()
{
    QFETCH(int, planSize);
    QByteArray plan(planSize, Qt::Uninitialized);
    for (int i = 0; i < planSize; ++i)
        plan[i] = char('a' + i % 23);
    m_server->writePlan(QStringLiteral("half.pln"), plan);
    RawClient client(m_server->port());
    QVERIFY(pumpUntil([&] { return client.writable(); }, 5000));
    client.send("half\r\n");
    client.shutdownWrite();
    QVERIFY(pumpUntil(
        [&] {
            client.readSome();
            return client.finished();
        },
        20000));
    QVERIFY(client.eof());
    QVERIFY(plan.startsWith(client.received));
    if (planSize <= 65536)
        QCOMPARE(client.received.size(), plan.size());
    else
        QVERIFY(client.received.size() < plan.size());
    QCOMPARE(m_server->logLines(), 1);
}

// A client that takes one byte a second of a large plan for a few seconds,
// then gives up: meanwhile other clients are answered at once.
void TestServerFaults::slowReaderDoesNotHoldOthersUp()
{
    m_server->writePlan(QStringLiteral("big.pln"), QByteArray(4 << 20, 's'));
    RawClient slow(m_server->port());
    QVERIFY(m_server->askForLargePlan(slow, 2048));
    QElapsedTimer clock;
    clock.start();
    int answered = 0;
    for (int second = 0; second < 3; ++second) {
        QTest::qWait(1000);
        slow.readSome(1);
        QVERIFY(m_server->answersNormally(1000));
        ++answered;
    }
    QCOMPARE(slow.received.size(), 3);
    slow.close();
    QTRY_COMPARE_WITH_TIMEOUT(m_server->server->ActiveConnections(), 0, 5000);
    QCOMPARE(m_server->logLines(), 1 + answered);
    QVERIFY(clock.elapsed() < 15000);
}

// A reader that takes a multi-megabyte plan slowly but without pause is never
// cut off by the idle limit (1 s here), though the kernel reports room to
// send only after a large part of the send buffer has drained.
void TestServerFaults::steadySlowReaderGetsTheWholePlan()
{
    const QByteArray plan = QByteArray(8 << 20, 'p');
    m_server->writePlan(QStringLiteral("big.pln"), plan);
    RawClient reader(m_server->port());
    QVERIFY(m_server->askForLargePlan(reader, 64 * 1024));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(pumpUntil(
        [&] {
            QTest::qWait(20);
            reader.readSome(24 * 1024);
            return reader.finished();
        },
        60000));
    qInfo("%lld bytes in %lld ms", qint64(reader.received.size()), clock.elapsed());
    QVERIFY(reader.eof());
    QCOMPARE(reader.received.size(), plan.size());
    QCOMPARE(m_server->logLines(), 1);
}

// A reader that stops taking data mid-plan is ended by the idle limit with a
// reset, so that it can tell its reply is short.
void TestServerFaults::stalledReaderIsResetNotClosed()
{
    m_server->writePlan(QStringLiteral("big.pln"), QByteArray(8 << 20, 'p'));
    RawClient reader(m_server->port());
    QVERIFY(m_server->askForLargePlan(reader, 64 * 1024));
    QVERIFY(pumpUntil([&] { return m_server->server->ActiveConnections() == 1; }, 5000));
    QTRY_COMPARE_WITH_TIMEOUT(m_server->server->ActiveConnections(), 0, 10000);
    QVERIFY(pumpUntil(
        [&] {
            reader.readSome();
            return reader.finished();
        },
        10000));
    QVERIFY(reader.failed());
    QVERIFY(!reader.eof());
}

// A transfer that cannot go on is ended with a reset, as by the idle limit,
// so that the reader does not take the part for the whole plan: the server
// ends (SIGTERM of --serve, the window closing), or the plan is cut down on
// disk and ends short of the size it had when opened.
void TestServerFaults::cutOffMidTransferIsReset_data()
{
    QTest::addColumn<bool>("serverEnds");
    QTest::newRow("server ended") << true;
    QTest::newRow("plan cut down") << false;
}

void TestServerFaults::cutOffMidTransferIsReset()
{
    QFETCH(bool, serverEnds);
    m_server->writePlan(QStringLiteral("big.pln"), QByteArray(8 << 20, 'p'));
    RawClient reader(m_server->port());
    QVERIFY(m_server->askForLargePlan(reader, 64 * 1024));
    QVERIFY(pumpUntil([&] { return anySendPending(*m_server->server); }, 5000));
    if (serverEnds)
        m_server->server.reset();
    else
        QVERIFY(QFile::resize(m_server->dir.filePath(QStringLiteral("big.pln")), 1000));
    QVERIFY(pumpUntil(
        [&] {
            reader.readSome();
            return reader.finished();
        },
        10000));
    QVERIFY(reader.failed());
    QVERIFY(!reader.eof());
    QVERIFY(reader.received.size() < (8 << 20));

    if (serverEnds) {
        // A server again for the checks after each case.
        m_server = std::make_unique<Server>();
        QVERIFY(m_server->start(1));
    }
}

// A megabyte without a line feed: the request keeps 255 bytes, nothing is
// logged, and memory does not grow with what the client sends.
void TestServerFaults::endlessRequestStaysBounded()
{
    m_server->server->setIdleSeconds(0);
    RawClient client(m_server->port());
    QVERIFY(pumpUntil([&] { return client.writable(); }, 5000));
    const QByteArray piece(64 * 1024, 'r');
    qsizetype sent = 0;
    qsizetype longest = 0;
    QVERIFY(pumpUntil(
        [&] {
            sent += client.send(piece.left(qMin<qsizetype>(piece.size(), (1 << 20) - sent)));
            for (int n = 1; n <= ConnectionTable::SlotCount; ++n)
                longest = qMax(longest, m_server->server->Table.slot(n).Request.size());
            return sent >= (1 << 20);
        },
        20000));
    // Let the server take the rest of what waits.
    QTest::qWait(200);
    for (int n = 1; n <= ConnectionTable::SlotCount; ++n)
        longest = qMax(longest, m_server->server->Table.slot(n).Request.size());
    QCOMPARE(longest, ShortText::MaxLength);
    QCOMPARE(m_server->logLines(), 0);
    QCOMPARE(m_server->server->ActiveConnections(), 1);
    client.close();
    QTRY_COMPARE_WITH_TIMEOUT(m_server->server->ActiveConnections(), 0, 5000);
    QCOMPARE(m_server->logLines(), 0);
}

// Peers whose reverse names never resolve: two with complete requests, two
// that never finish theirs. A normal client is answered at once meanwhile;
// the two are answered after the look-up's short bound and logged by their
// addresses; the two silent ones are freed by the idle limit; a second
// connection from a dead address costs no second look-up.
void TestServerFaults::deadReverseLookupsHoldUpNoOne()
{
    const auto resolver = std::make_shared<DeadResolver>();
    SocketsLib::setAddressResolverForTesting([resolver](uint32_t address, QByteArray *name) {
        return resolver->resolve(address, name);
    });
    const auto restore = qScopeGuard([resolver] {
        resolver->release();
        SocketsLib::setAddressResolverForTesting({});
    });
    const char *const asking[] = {"127.0.0.2", "127.0.0.3"};
    std::vector<std::unique_ptr<RawClient>> hostile;
    for (const char *source : asking)
        hostile.push_back(std::make_unique<RawClient>(m_server->port(), source));
    RawClient silentA(m_server->port(), "127.0.0.4");
    RawClient silentB(m_server->port(), "127.0.0.5");
    QVERIFY(pumpUntil(
        [&] {
            return hostile[0]->writable() && hostile[1]->writable() && silentA.writable()
                && silentB.writable();
        },
        5000));
    for (const auto &c : hostile)
        c->send("joe\r\n");
    silentA.send("jo");
    silentB.send("jo");
    QVERIFY(pumpUntil(
        [&] { return resolver->calls("127.0.0.2") == 1 && resolver->calls("127.0.0.3") == 1; },
        5000));

    // Well inside the bound of the two look-ups under way.
    QVERIFY(m_server->answersNormally(1000));
    for (const auto &c : hostile) {
        c->readSome();
        QVERIFY(c->received.isEmpty());
    }

    QVERIFY(pumpUntil(
        [&] {
            bool all = true;
            for (RawClient *c : {hostile[0].get(), hostile[1].get(), &silentA, &silentB}) {
                c->readSome();
                all = all && c->finished();
            }
            return all;
        },
        10000));
    for (const auto &c : hostile)
        QCOMPARE(c->received, JoePlan);
    QVERIFY(silentA.received.isEmpty());
    QVERIFY(silentB.received.isEmpty());
    QFile file(m_server->logPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray log = file.readAll();
    QCOMPARE(log.count('\n'), 3);
    QVERIFY(log.contains("Connection from localhost. "));
    QVERIFY(log.contains("Connection from 127.0.0.2. "));
    QVERIFY(log.contains("Connection from 127.0.0.3. "));

    // The failure is remembered: the next request from there is answered at once.
    RawClient again(m_server->port(), "127.0.0.2");
    QVERIFY(pumpUntil([&] { return again.writable(); }, 5000));
    again.send("joe\r\n");
    QVERIFY(pumpUntil(
        [&] {
            again.readSome();
            return again.finished();
        },
        1000));
    QCOMPARE(again.received, JoePlan);
    QCOMPARE(resolver->calls("127.0.0.2"), 1);
}

void TestServerFaults::perSourceLimit_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("admitted");
    QTest::newRow("no limit: the five slots") << 0 << 5;
    QTest::newRow("two per source") << 2 << 2;
    QTest::newRow("one per source") << 1 << 1;
}

// Silent clients from one address take at most the limit of slots; the rest
// are told the server is busy, and a client from elsewhere is still served.
void TestServerFaults::perSourceLimit()
{
    QFETCH(int, limit);
    QFETCH(int, admitted);
    m_server->server->PerSourceLimit = limit;
    std::vector<std::unique_ptr<RawClient>> same;
    for (int i = 0; i < ConnectionTable::SlotCount; ++i)
        same.push_back(std::make_unique<RawClient>(m_server->port(), "127.0.0.7"));
    QTRY_COMPARE_WITH_TIMEOUT(m_server->server->ActiveConnections(), admitted, 5000);
    int busy = 0;
    QVERIFY(pumpUntil(
        [&] {
            busy = 0;
            for (const auto &c : same) {
                c->readSome();
                busy += c->finished() && c->received == Busy ? 1 : 0;
            }
            return busy == ConnectionTable::SlotCount - admitted;
        },
        5000));
    if (admitted < ConnectionTable::SlotCount)
        QVERIFY(m_server->answersNormally(2000));
    m_server->server->PerSourceLimit = 0;
    same.clear();
}

void TestServerFaults::fullTableMakesRoom_data()
{
    QTest::addColumn<QString>("five");
    QTest::addColumn<int>("minRate");
    QTest::addColumn<bool>("answered"); // else the newcomer is told the server is busy
    QTest::newRow("five silent clients") << QStringLiteral("silent") << 512 << true;
    QTest::newRow("five slow readers") << QStringLiteral("slow") << StalledReaderRate << true;
    QTest::newRow("serverminrate=0 ends no transfer") << QStringLiteral("slow") << 0 << false;
    QTest::newRow("five fast transfers keep their slots") << QStringLiteral("fast") << 512 << false;
}

// Five clients hold the table and the idle limit is off: a normal client
// that arrives is served in the slot of one that does no real work, or gets
// the busy answer when all five take their answers at or above the rate. A
// slow transfer (past its window, below the rate) is ended with a reset, so
// that no part passes for the whole; a silent client, sent nothing yet,
// gives its place up to the newcomer waiting once its grace has passed: it
// is told the server is busy and gets a clean end.
void TestServerFaults::fullTableMakesRoom()
{
    QFETCH(QString, five);
    QFETCH(int, minRate);
    QFETCH(bool, answered);
    FingerServer &server = *m_server->server;
    server.setIdleSeconds(0);
    server.MinimumRate = minRate;
    const QByteArray plan(five == QLatin1String("fast") ? 24 << 20 : 8 << 20, 'b');
    m_server->writePlan(QStringLiteral("big.pln"), plan);
    std::vector<std::unique_ptr<RawClient>> hostile;
    for (int i = 0; i < ConnectionTable::SlotCount; ++i) {
        hostile.push_back(std::make_unique<RawClient>(m_server->port()));
        if (five == QLatin1String("slow"))
            hostile.back()->setReceiveBuffer(4096);
        QVERIFY(pumpUntil([&] { return hostile.back()->writable(); }, 5000));
        if (five != QLatin1String("silent"))
            hostile.back()->send("big\r\n");
    }
    // Fast readers take 32 KB at each turn of the loop; the others nothing.
    const auto tick = [&] {
        if (five != QLatin1String("fast"))
            return;
        for (const auto &c : hostile)
            c->readSome(32 * 1024);
    };
    QVERIFY(pumpUntil(
        [&] {
            tick();
            return server.ActiveConnections() == ConnectionTable::SlotCount
                && (five == QLatin1String("silent") || anySendPending(server));
        },
        5000));
    // Fast or silent, no client is judged by its rate; slow ones only past
    // their window.
    if (five == QLatin1String("slow") && minRate > 0)
        QVERIFY(pumpUntil([&] { return allTransfersSlow(server); }, 60000));

    RawClient normal(m_server->port());
    bool sent = false;
    QVERIFY(pumpUntil(
        [&] {
            tick();
            if (!sent && normal.writable())
                sent = normal.send("joe\r\n") == 5;
            normal.readSome();
            return normal.finished();
        },
        Admission::GraceMs + 5000));
    QVERIFY(normal.eof());
    QCOMPARE(normal.received, answered ? JoePlan : Busy.toByteArray());

    const bool silent = five == QLatin1String("silent");
    if (silent)
        QVERIFY(pumpUntil(
            [&] {
                hostile[0]->readSome();
                return hostile[0]->finished();
            },
            5000));
    int ended = 0;
    for (const auto &c : hostile) {
        if (five != QLatin1String("fast"))
            c->readSome();
        QCOMPARE(c->eof(), silent && c->received == Busy);
        ended += (silent ? c->eof() : c->failed()) ? 1 : 0;
    }
    QCOMPARE(ended, answered ? 1 : 0);
    // The silent client ended is the one that waited longest.
    if (silent)
        QCOMPARE(hostile[0]->received, Busy.toByteArray());
    if (five == QLatin1String("fast")) {
        QVERIFY(pumpUntil(
            [&] {
                bool all = true;
                for (const auto &c : hostile) {
                    c->readSome();
                    all = all && c->finished();
                }
                return all;
            },
            30000));
        for (const auto &c : hostile) {
            QVERIFY(c->eof());
            QCOMPARE(c->received.size(), plan.size());
        }
    }
    hostile.clear();
}

void TestServerFaults::reconnectingClients_data()
{
    QTest::addColumn<int>("clients");
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<bool>("slowReaders"); // else silent clients
    // Between the normal client's connection and its request line, as when
    // it shares a busy event loop with other sockets.
    QTest::addColumn<int>("requestDelayMs");
    QTest::newRow("five silent from one address")
        << 5 << QStringList {QStringLiteral("127.0.0.1")} << false << 0;
    QTest::newRow("five silent from the normal client's address, request 5 ms late")
        << 5 << QStringList {QStringLiteral("127.0.0.1")} << false << 5;
    QStringList many;
    for (int i = 10; i < 60; ++i)
        many << QStringLiteral("127.0.0.%1").arg(i);
    QTest::newRow("fifty silent from fifty addresses") << 50 << many << false << 0;
    QTest::newRow("fifty silent from fifty addresses, request 5 ms late")
        << 50 << many << false << 5;
    QTest::newRow("fifty silent over both families")
        << 50 << QStringList {QStringLiteral("::1"), QStringLiteral("127.0.0.20")} << false << 0;
    QTest::newRow("five slow readers back at once when cut") << 5 << many.mid(0, 5) << true << 0;
}

// Silent clients, or slow readers of a large plan that take nothing, that
// connect again the moment they are cut off (or told the server is busy),
// with default settings: a normal client asking twenty times in a row is
// answered at least 19 times, also when its request line comes a few
// milliseconds after its connection. While it asks, the loop turns every
// millisecond, so that the others come back many times before its line does.
void TestServerFaults::reconnectingClients()
{
    QFETCH(int, clients);
    QFETCH(QStringList, sources);
    QFETCH(bool, slowReaders);
    QFETCH(int, requestDelayMs);
    if (sources.contains(QStringLiteral("::1")) && RawClient(m_server->port(), "::1").failed())
        QSKIP("this machine has no IPv6 loopback address");
    FingerServer &server = *m_server->server;
    server.setIdleSeconds(FingerServer::DefaultIdleSeconds);
    if (slowReaders)
        server.MinimumRate = StalledReaderRate;
    m_server->writePlan(QStringLiteral("big.pln"), QByteArray(4 << 20, 'b'));
    std::vector<QByteArray> from;
    for (int i = 0; i < clients; ++i)
        from.push_back(sources.at(i % sources.size()).toLatin1());
    std::vector<std::unique_ptr<RawClient>> hostile(static_cast<size_t>(clients));
    std::vector<bool> asked(static_cast<size_t>(clients), false);
    const auto connectAgain = [&](size_t i) {
        hostile[i] = std::make_unique<RawClient>(m_server->port(), from[i].constData());
        if (slowReaders)
            hostile[i]->setReceiveBuffer(4096);
        asked[i] = false;
    };
    for (size_t i = 0; i < hostile.size(); ++i)
        connectAgain(i);
    int reconnects = 0;
    const auto tick = [&] {
        for (size_t i = 0; i < hostile.size(); ++i) {
            RawClient &c = *hostile[i];
            if (slowReaders && !asked[i] && c.writable())
                asked[i] = c.send("big\r\n") == 5;
            if (!slowReaders)
                c.readSome();
            if (slowReaders ? !c.cutOff() : !c.finished())
                continue;
            connectAgain(i);
            ++reconnects;
        }
    };
    QVERIFY(pumpUntil(
        [&] {
            tick();
            return server.ActiveConnections() == ConnectionTable::SlotCount
                && (!slowReaders || anySendPending(server));
        },
        5000));
    if (slowReaders) {
        // Past the window of the first five transfers.
        QVERIFY(pumpUntil(
            [&] {
                tick();
                return allTransfersSlow(server);
            },
            60000));
    }

    // Each may wait for a silent slot's grace.
    constexpr int Requests = 20;
    int answered = 0;
    QElapsedTimer clock;
    clock.start();
    for (int r = 0; r < Requests; ++r) {
        RawClient normal(m_server->port());
        QElapsedTimer connected;
        connected.start();
        bool sent = false;
        pumpUntil(
            [&] {
                tick();
                if (!sent && connected.elapsed() >= requestDelayMs && normal.writable())
                    sent = normal.send("joe\r\n") == 5;
                normal.readSome();
                return normal.finished();
            },
            int(Admission::GraceMs) + 3000, 1);
        answered += normal.eof() && normal.received == JoePlan ? 1 : 0;
    }
    qInfo("%d of %d answered in %lld ms beside %d hostile clients (%d reconnects)", answered,
        Requests, clock.elapsed(), clients, reconnects);
    QVERIFY(answered >= 19);
    hostile.clear();
}

// A slow reader cut off for a newcomer comes back at once, from the same
// address. While the table is full it gets the busy answer and ends no one;
// once admitted, its fresh transfer is on probation, the first ended for the
// next newcomer, before the slow readers that stayed. A transfer from that
// address that proves itself fast leaves its probation.
void TestServerFaults::cutSlowReaderComesBackOnProbation()
{
    FingerServer &server = *m_server->server;
    server.setIdleSeconds(0);
    server.MinimumRate = StalledReaderRate;
    // Larger than a fast reader takes in its grace.
    const QByteArray plan(24 << 20, 'b');
    m_server->writePlan(QStringLiteral("big.pln"), plan);
    std::vector<QByteArray> from;
    for (int i = 0; i < ConnectionTable::SlotCount; ++i)
        from.push_back(QByteArray("127.0.0.") + QByteArray::number(10 + i));
    std::vector<std::unique_ptr<RawClient>> slow(from.size());
    const auto connectSlow = [&](size_t i) {
        slow[i] = std::make_unique<RawClient>(m_server->port(), from[i].constData());
        slow[i]->setReceiveBuffer(4096);
        return pumpUntil([&] { return slow[i]->writable(); }, 5000)
            && slow[i]->send("big\r\n") == 5;
    };
    const auto allTransfersWait = [&] {
        int waiting = 0;
        for (int n = 1; n <= ConnectionTable::SlotCount; ++n)
            waiting += server.Table.slot(n).SendPending ? 1 : 0;
        return waiting == ConnectionTable::SlotCount;
    };
    const auto cutOff = [&] {
        std::vector<size_t> cut;
        for (size_t i = 0; i < slow.size(); ++i) {
            if (slow[i]->cutOff())
                cut.push_back(i);
        }
        return cut;
    };
    const auto ask = [&](const char *source) {
        RawClient client(m_server->port(), source);
        bool sent = false;
        pumpUntil(
            [&] {
                if (!sent && client.writable())
                    sent = client.send("joe\r\n") == 5;
                client.readSome();
                return client.finished();
            },
            5000);
        return client.eof() ? client.received : QByteArray("(no answer)");
    };
    for (size_t i = 0; i < slow.size(); ++i)
        QVERIFY(connectSlow(i));
    QVERIFY(pumpUntil([&] { return allTransfersSlow(server); }, 60000));

    QCOMPARE(ask(nullptr), JoePlan);
    const std::vector<size_t> first = cutOff();
    QCOMPARE(first.size(), size_t(1));
    const size_t k = first[0];
    QVERIFY(pumpUntil([&] { return server.ActiveConnections() == 4; }, 5000));
    QVERIFY(connectSlow(k));
    QVERIFY(pumpUntil(allTransfersWait, 5000));

    QCOMPARE(ask(from[k].constData()), Busy.toByteArray());
    QVERIFY(cutOff().empty());
    QCOMPARE(ask(nullptr), JoePlan);
    QCOMPARE(cutOff(), std::vector<size_t> {k});

    // A fast reader from that address (another user behind it) starts on
    // probation too, but once it has taken its answer at the rate over a
    // whole window after its first second, it keeps its slot, and a slow
    // reader is ended instead.
    QVERIFY(pumpUntil([&] { return server.ActiveConnections() == 4; }, 5000));
    RawClient fast(m_server->port(), from[k].constData());
    QVERIFY(pumpUntil([&] { return fast.writable(); }, 5000));
    QCOMPARE(fast.send("big\r\n"), 5);
    QElapsedTimer grace;
    grace.start();
    QVERIFY(pumpUntil(
        [&] {
            fast.readSome(4096);
            return grace.elapsed()
                > Admission::ProbationSettleMs + Admission::RateWindowMs + 4 * FingerServer::TickMs;
        },
        Admission::ProbationSettleMs + Admission::RateWindowMs + 5000));
    QVERIFY(!fast.finished());
    QCOMPARE(ask(nullptr), JoePlan);
    QVERIFY(!fast.cutOff());
    QCOMPARE(cutOff().size(), size_t(2));
    QVERIFY(pumpUntil(
        [&] {
            fast.readSome();
            return fast.finished();
        },
        30000));
    QVERIFY(fast.eof());
    QCOMPARE(fast.received.size(), plan.size());
    slow.clear();
}

// A client whose request has arrived, though the server has not read it yet,
// does not give its place up: a silent client does, once its grace has
// passed, and the newcomer waiting takes it. The newcomer connects before
// the request is sent, so that its accept comes first.
void TestServerFaults::arrivedRequestIsNeverEnded()
{
    FingerServer &server = *m_server->server;
    server.setIdleSeconds(0);
    RawClient asking(m_server->port());
    QVERIFY(pumpUntil([&] { return server.ActiveConnections() == 1 && asking.writable(); }, 5000));
    std::vector<std::unique_ptr<RawClient>> silent;
    for (int i = 1; i < ConnectionTable::SlotCount; ++i)
        silent.push_back(std::make_unique<RawClient>(m_server->port()));
    QVERIFY(pumpUntil([&] { return server.ActiveConnections() == 5; }, 5000));

    RawClient newcomer(m_server->port());
    QThread::msleep(20);
    asking.send("joe\r\n");
    QThread::msleep(20);
    QVERIFY(pumpUntil(
        [&] {
            asking.readSome();
            silent[0]->readSome();
            return asking.finished() && silent[0]->finished();
        },
        Admission::GraceMs + 5000));
    QVERIFY(asking.eof());
    QCOMPARE(asking.received, JoePlan);
    QVERIFY(silent[0]->eof());
    QCOMPARE(silent[0]->received, Busy.toByteArray());
    // Three silent clients and the newcomer.
    QCOMPARE(server.ActiveConnections(), 4);
    QCOMPARE(server.waitingCount(), 0);
    newcomer.send("joe\r\n");
    QVERIFY(pumpUntil(
        [&] {
            newcomer.readSome();
            return newcomer.finished();
        },
        5000));
    QCOMPARE(newcomer.received, JoePlan);
    silent.clear();
}

void TestServerFaults::answerEndsWithoutReset_data()
{
    QTest::addColumn<bool>("fullTable");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QByteArray>("sentAfter");
    QTest::newRow("busy line, then the request")
        << true << QByteArray() << Busy.toByteArray() << QByteArray("joe\r\n");
    QTest::newRow("plan, then more bytes")
        << false << QByteArray("joe\r\n") << JoePlan << QByteArray("more\r\n");
}

// The client sends after the server has given its whole answer: the server
// reads and drops those bytes instead of answering them with a reset, and
// the client gets the answer and a clean end.
void TestServerFaults::answerEndsWithoutReset()
{
    QFETCH(bool, fullTable);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, sentAfter);
    std::vector<std::unique_ptr<RawClient>> five;
    if (fullTable) {
        five = fillWithStalledTransfers(*m_server);
        QCOMPARE(five.size(), size_t(ConnectionTable::SlotCount));
    }
    RawClient client(m_server->port());
    QVERIFY(pumpUntil([&] { return client.writable(); }, 5000));
    if (!request.isEmpty())
        client.send(request);
    QVERIFY(pumpUntil(
        [&] {
            client.readSome();
            return client.received.size() >= answer.size() || client.finished();
        },
        5000));
    QCOMPARE(client.received, answer);
    QTest::qWait(20);
    QCOMPARE(client.send(sentAfter), sentAfter.size());
    QTest::qWait(100);
    QVERIFY(pumpUntil(
        [&] {
            client.readSome();
            return client.finished();
        },
        5000));
    QVERIFY(client.eof());
    QVERIFY(!client.resetCame());
    QCOMPARE(client.received, answer);
    five.clear();
}

// Clients told the server is busy that read the line and never close: no
// more of them than the bound keep a descriptor, and none past the deadline;
// each got the whole line and the end.
void TestServerFaults::clientsThatNeverCloseAreClosedInTime()
{
    std::vector<std::unique_ptr<RawClient>> five = fillWithStalledTransfers(*m_server);
    QCOMPARE(five.size(), size_t(ConnectionTable::SlotCount));
    const TServerSocket &listener = *m_server->server->ServerSocket;
    constexpr int Clients = 3 * LingeringCloses::Limit;
    std::vector<std::unique_ptr<RawClient>> busy;
    int mostHeld = 0;
    for (int i = 0; i < Clients; ++i) {
        busy.push_back(std::make_unique<RawClient>(m_server->port()));
        QVERIFY(pumpUntil(
            [&] {
                busy.back()->readSome();
                mostHeld = qMax(mostHeld, listener.Clients.Count());
                return busy.back()->finished();
            },
            5000));
    }
    QVERIFY2(mostHeld <= ConnectionTable::SlotCount + LingeringCloses::Limit,
        qPrintable(QString::number(mostHeld)));
    QVERIFY(pumpUntil([&] { return listener.Clients.Count() == ConnectionTable::SlotCount; },
        LingeringCloses::DeadlineMs + 1000));
    for (const auto &c : busy) {
        QVERIFY(c->eof());
        QCOMPARE(c->received, Busy.toByteArray());
    }
    busy.clear();
    five.clear();
}

// Told the server is busy before its request is on its way, a client keeps
// its connection while others take every place of the lingering close: those
// whose request is in are closed to make room, so the late request is read
// and dropped instead of being answered with a reset.
void TestServerFaults::lateRequestOutlastsAFullLinger()
{
    std::vector<std::unique_ptr<RawClient>> five = fillWithStalledTransfers(*m_server);
    QCOMPARE(five.size(), size_t(ConnectionTable::SlotCount));
    const auto busyLineRead = [](RawClient &c) {
        return pumpUntil(
            [&] {
                c.readSome();
                return c.received.size() >= Busy.size() || c.finished();
            },
            5000);
    };
    const TServerSocket &listener = *m_server->server->ServerSocket;
    const auto requestsIn = [&] {
        int count = 0;
        for (int i = 0; i < listener.Clients.Count(); ++i)
            count += listener.Clients.Items(i)->BytesReceived() > 0 ? 1 : 0;
        return count;
    };
    RawClient late(m_server->port());
    QVERIFY(busyLineRead(late));
    QElapsedTimer lingering;
    lingering.start();
    std::vector<std::unique_ptr<RawClient>> asking;
    for (int i = 0; i < LingeringCloses::Limit; ++i) {
        asking.push_back(std::make_unique<RawClient>(m_server->port()));
        QVERIFY(busyLineRead(*asking.back()));
        const int before = requestsIn();
        asking.back()->send("joe\r\n");
        QVERIFY(pumpUntil([&] { return requestsIn() > before; }, 5000));
    }
    if (lingering.elapsed() > LingeringCloses::DeadlineMs / 2)
        QSKIP("the machine is too slow to fill the lingering close within its deadline");
    late.send("joe\r\n");
    QVERIFY(pumpUntil(
        [&] {
            late.readSome();
            return late.finished();
        },
        5000));
    QVERIFY(late.eof());
    QVERIFY(!late.resetCame());
    QCOMPARE(late.received, Busy.toByteArray());
    asking.clear();
    five.clear();
}

QTEST_GUILESS_MAIN(TestServerFaults)
#include "tst_faults_server.moc"
