// Plan transfers that have to wait for the client: slow readers, a plan
// deleted meanwhile, a client that leaves, the server restarted under them.
#include "tst_fingerserver_support.h"

class TestFingerServerTransfer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void slowReaderGetsEveryByteOnce_data();
    void slowReaderGetsEveryByteOnce();
    void planDeletedWhileWaiting();
    void clientLeavesMidTransfer();
    void resetsByClientsAreCountedNotShown();
    void restartLeavesTransfersRunning();
    void stalledTransferIsEnded();

private:
    // A request for big.pln whose transfer has stopped on a full socket.
    std::unique_ptr<SlowReader> startStalledTransfer();

    // Built by init and destroyed by cleanup; the tests reach the server, its port and its
    // directory through it.
    std::unique_ptr<ServerFixture> m_fixture;
    // Larger than any socket buffers on loopback, so every transfer comes to wait.
    const QByteArray m_big = patternPlan(8 * 1024 * 1024 + 777);
};

void TestFingerServerTransfer::init()
{
    m_fixture = std::make_unique<ServerFixture>();
    QVERIFY(m_fixture->start());
    m_fixture->writePlan(QStringLiteral("big.pln"), m_big);
}

void TestFingerServerTransfer::cleanup()
{
    // QtTest runs cleanup after a failed check too, so the server is gone and the message sink
    // cleared before the next init.
    m_fixture.reset();
}

void TestFingerServerTransfer::slowReaderGetsEveryByteOnce_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<qsizetype>("piece");

    QTest::newRow("5000 bytes, 100 bytes a turn") << qsizetype(5000) << qsizetype(100);
    QTest::newRow("two and a half chunks, 4 KB a turn")
        << qsizetype(ChunkSize * 5 / 2) << qsizetype(4096);
    // A size of -1 stands for m_big, which saves building the 8389385 bytes a second time.
    QTest::newRow("8 MB, 64 KB a turn") << qsizetype(-1) << qsizetype(65536);
}

void TestFingerServerTransfer::slowReaderGetsEveryByteOnce()
{
    QFETCH(qsizetype, size);
    QFETCH(qsizetype, piece);
    const QByteArray plan = size < 0 ? m_big : patternPlan(size);
    m_fixture->writePlan(QStringLiteral("plan.pln"), plan);

    SlowReader reader(m_fixture->port);
    QVERIFY(reader.connected());
    reader.send("plan\r\n");
    // Sampled on each turn and kept once true, because a pending send is over again by the time
    // the plan has arrived.
    bool waited = false;
    QDeadlineTimer deadline(30000);
    while (!reader.readSome(piece) && !deadline.hasExpired()) {
        waited = waited || m_fixture->anySendPending();
        QTest::qWait(1);
    }
    // Tells a finished read from a loop that gave up after 30 seconds.
    QVERIFY(!deadline.hasExpired());
    QCOMPARE(reader.received.size(), plan.size());
    QVERIFY(reader.received == plan);
    // Small plans may fit into the socket buffers whole, so a wait is demanded of the 8 MB row
    // alone.
    if (size < 0)
        QVERIFY(waited);
    QCOMPARE(m_fixture->server->ActiveConnections(), 0);
}

// Asks for the plan and reads nothing, so the buffers fill until a send would block. It also
// returns when 5 seconds pass without that, so a caller that depends on the stall has to check
// anySendPending itself. The caller owns the reader.
std::unique_ptr<SlowReader> TestFingerServerTransfer::startStalledTransfer()
{
    auto reader = std::make_unique<SlowReader>(m_fixture->port);
    reader->send("big\r\n");
    QDeadlineTimer deadline(5000);
    while (!m_fixture->anySendPending() && !deadline.hasExpired())
        QTest::qWait(5);
    return reader;
}

void TestFingerServerTransfer::planDeletedWhileWaiting()
{
    const std::unique_ptr<SlowReader> reader = startStalledTransfer();
    QVERIFY(m_fixture->anySendPending());
    QVERIFY(QFile::remove(m_fixture->path(QStringLiteral("big.pln"))));
    QVERIFY(reader->readToEnd(65536));

    // What was sent, then the no-file answer, then the close.
    const QByteArray noFile = "Server is up. No file to send.\r\n";
    QVERIFY(reader->received.endsWith(noFile));
    // Cuts the 32 bytes of the answer off the end; what remains must be an unbroken start of the
    // plan, and shorter than the plan, or the deletion came too late to matter.
    const QByteArray part = reader->received.chopped(noFile.size());
    QVERIFY(part.size() < m_big.size());
    QVERIFY(part == m_big.left(part.size()));
    QCOMPARE(m_fixture->server->ActiveConnections(), 0);
}

void TestFingerServerTransfer::clientLeavesMidTransfer()
{
    std::unique_ptr<SlowReader> reader = startStalledTransfer();
    QVERIFY(m_fixture->anySendPending());
    // Takes a little, then goes away with the transfer still unfinished.
    reader->readSome(10000);
    reader.reset();
    QTRY_COMPARE_WITH_TIMEOUT(m_fixture->server->ActiveConnections(), 0, 5000);
    // A send into the reset connection may fail first; either way the slot is free.
    QCOMPARE(m_fixture->server->CountActiveSlots(), 0);

    // The freed slot serves the next client.
    Client next(m_fixture->port);
    // No nobody.pln was written, so the no-file answer is expected.
    next.send("nobody\r\n");
    QTRY_VERIFY_WITH_TIMEOUT(next.closed, 5000);
    QCOMPARE(next.received, QByteArray("Server is up. No file to send.\r\n"));
}

// Clients that reset their connection while the server sends are what a server
// expects: each is counted when a send or read hits it, none becomes a message.
void TestFingerServerTransfer::resetsByClientsAreCountedNotShown()
{
    for (int round = 0; round < 5; ++round) {
        std::unique_ptr<SlowReader> reader = startStalledTransfer();
        QVERIFY(m_fixture->anySendPending());
        reader->readSome(100000);
        // Closed with bytes unread: the server gets a reset.
        reader->closeNow();
        QTRY_COMPARE_WITH_TIMEOUT(m_fixture->server->ActiveConnections(), 0, 5000);
    }
    QVERIFY2(m_fixture->messages.isEmpty(), qPrintable(m_fixture->messages.join(u'\n')));
    // A reset is met by the next send or read of that connection, if the
    // close report does not come first.
    QVERIFY(m_fixture->server->counters().PeerFaults >= 1);
}

void TestFingerServerTransfer::restartLeavesTransfersRunning()
{
    const std::unique_ptr<SlowReader> first = startStalledTransfer();
    auto second = std::make_unique<SlowReader>(m_fixture->port);
    second->send("big\r\n");
    // The second connection has to be accepted before the server stops listening, or it would not
    // be among the transfers that must survive.
    QTRY_COMPARE_WITH_TIMEOUT(m_fixture->server->ActiveConnections(), 2, 5000);

    // What the options dialog does: stop listening, then listen again.
    FingerServer &server = *m_fixture->server;
    server.StopServer();
    QCOMPARE(server.listeningPort(), 0);
    QCOMPARE(server.ActiveConnections(), 2);
    // start() set FingerPort to 0, which lets the system pick. The port in use is named here so
    // that the client made below finds the server at the same place.
    server.FingerPort = m_fixture->port;
    QVERIFY(server.StartServer());

    QDeadlineTimer deadline(30000);
    bool firstDone = false;
    bool secondDone = false;
    // Both readers get a turn in each pass, so neither transfer has to finish before the other
    // moves. The flags are set anew each time, so the loop ends early when both report the end in
    // the same pass. Running out of time shows up as missing bytes below.
    while (!(firstDone && secondDone) && !deadline.hasExpired()) {
        firstDone = first->readSome(65536);
        secondDone = second->readSome(65536);
        QTest::qWait(1);
    }
    QVERIFY(first->received == m_big);
    QVERIFY(second->received == m_big);
    QCOMPARE(server.ActiveConnections(), 0);

    Client after(m_fixture->port);
    after.send("nobody\r\n");
    QTRY_VERIFY_WITH_TIMEOUT(after.closed, 5000);
    // 32 is the length of the no-file answer: 30 characters and the CR LF.
    QCOMPARE(after.received.size(), 32);
}

void TestFingerServerTransfer::stalledTransferIsEnded()
{
    // Set before the client connects, so the one-second limit holds for the whole transfer.
    m_fixture->server->setIdleSeconds(1);
    const std::unique_ptr<SlowReader> reader = startStalledTransfer();
    QVERIFY(m_fixture->anySendPending());
    // Nothing is taken from the socket for longer than the limit.
    QTRY_COMPARE_WITH_TIMEOUT(m_fixture->server->ActiveConnections(), 0, 4000);
    // The server has given up, but bytes already in the socket buffers can still be read. They
    // must be a plain start of the plan, with no message added after it.
    QVERIFY(reader->readToEnd(65536, 5000));
    QVERIFY(reader->received.size() < m_big.size());
    QVERIFY(reader->received == m_big.left(reader->received.size()));
}

QTEST_GUILESS_MAIN(TestFingerServerTransfer)
#include "tst_fingerserver_transfer.moc"
