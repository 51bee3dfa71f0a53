/*
 * Runs finger queries against a small server on loopback and checks what the user's side is told.
 * The query takes its input from a recording host and reports reply bytes and outcome back to it.
 * A test sets up host, server and time-out, starts the query, then turns the event loop until the
 * expected outcome is recorded. Query, socket, timer and server are built anew for each test, and
 * the query goes before the objects it points at. Messages for the user land in a list, so their
 * absence can be checked too.
 */
#include "client/FingerQuery.h"
#include "platform/SocketsLib.h"
#include "platform/UserMessages.h"
#include "platform/WindowTimer.h"
#include "sockets/ClientSocket.h"
#include "tst_peers.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <array>
#include <memory>

namespace {

// The boxes, button and reply area of a query, as plain values.
class RecordingHost : public FingerQueryHost
{
public:
    ShortText host;
    ShortText user;
    bool enabled = true;
    int clears = 0;
    int records = 0;
    QByteArray shown;
    QList<int> reads;
    QList<FingerOutcome> outcomes;
    QList<ShortText> details;
    // From the last read shown to the end of the query.
    QElapsedTimer sinceShown;
    // Stays -1 until a query ends after at least one read was shown, so a check for a minimum time
    // fails if nothing was shown.
    qint64 shownToEndMs = -1;

    ShortText queryHost() const override { return host; }
    ShortText queryUser() const override { return user; }
    bool fingerEnabled() const override { return enabled; }
    void setFingerEnabled(bool value) override { enabled = value; }
    void clearReply() override
    {
        ++clears;
        shown.clear();
    }
    void recordQuery() override { ++records; }
    void ShowReply(const char *buffer, int count) override
    {
        reads.append(count);
        shown.append(buffer, count);
        sinceShown.start();
    }
    void queryFinished(FingerOutcome outcome, const ShortText &detail) override
    {
        if (sinceShown.isValid())
            shownToEndMs = sinceShown.elapsed();
        outcomes.append(outcome);
        details.append(detail);
    }
};

// Gives each line its index, so a lost, repeated or swapped block shows up in a plain comparison.
// A line is 27 bytes plus the digits of its index: 300 lines make 8100 + 790 = 8890 bytes.
QByteArray numberedLines(int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += "line " + QByteArray::number(i) + " of a long plan file\r\n";
    return bytes;
}

} // namespace

class TestFingerQuery : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void requestIsUserTextAndCrLf_data();
    void requestIsUserTextAndCrLf();
    void userEditedAfterFingerIsSent();
    void longReplyArrivesInOrderInBlocks();
    void bytesUnreadAtCloseAreShown();
    void silentServerTimesOut();
    void timeOutNeverEndsEarly();
    void timerEndsQueryEvenWhenCloseDeliversBytes();
    void refusedConnectEndsAtOnce();
    void openFailures_data();
    void openFailures();
    void ipv6LiteralIsQueried_data();
    void ipv6LiteralIsQueried();
    void emptyHostDoesNothing();
    void timeOutZeroNeverEnds();
    void noNewQueryWhileLookupStillWaits();

private:
    void startQuery(const QByteArray &user);

    // Members are destroyed in reverse order of declaration, so m_query goes before the buffer,
    // timer, socket and host it was given.
    std::unique_ptr<FingerFixture> m_server;
    RecordingHost m_host;
    std::unique_ptr<TClientSocket> m_socket;
    std::unique_ptr<WindowTimer> m_timer;
    std::array<char, FingerQuery::ReplyBufferSize> m_buffer {};
    std::unique_ptr<FingerQuery> m_query;
    QStringList m_messages;
};

void TestFingerQuery::init()
{
    m_server = std::make_unique<FingerFixture>();
    QVERIFY(m_server->listen());
    m_host = RecordingHost();
    m_host.host = "127.0.0.1";
    m_messages.clear();
    UserMessages::setMessageSink([this](const QString &text) { m_messages << text; });
    m_socket = std::make_unique<TClientSocket>();
    m_timer = std::make_unique<WindowTimer>();
    m_timer->setInterval(5000);
    m_query = std::make_unique<FingerQuery>(m_host, m_socket.get(), m_timer.get(), m_buffer);
    m_query->setPort(m_server->port());
    m_query->bindEvents();
}

// Runs after a failed check too, so a resolver set by a test does not reach the next one. The
// query is dropped before the socket and timer it was given as raw pointers. The message sink goes
// last: a message given during the teardown still finds m_messages.
void TestFingerQuery::cleanup()
{
    SocketsLib::setHostResolverForTesting({});
    m_query.reset();
    m_socket.reset();
    m_timer.reset();
    m_server.reset();
    UserMessages::setMessageSink({});
}

void TestFingerQuery::startQuery(const QByteArray &user)
{
    m_host.user = ShortText(user);
    m_query->BFingerClick();
}

void TestFingerQuery::requestIsUserTextAndCrLf_data()
{
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("request");
    QTest::newRow("user") << QByteArray("ann") << QByteArray("ann\r\n");
    QTest::newRow("empty user: the user list") << QByteArray() << QByteArray("\r\n");
    QTest::newRow("verbose switch kept") << QByteArray("/W ann") << QByteArray("/W ann\r\n");
    QTest::newRow("non-ASCII bytes") << QByteArray("zo\xc3\xab") << QByteArray("zo\xc3\xab\r\n");
    // 255 bytes of user text plus CR LF make 257 bytes on the wire, so the request does not fit a
    // text limited to 255 bytes.
    QTest::newRow("255 bytes, CR LF not cut")
        << QByteArray(255, 'x') << QByteArray(255, 'x') + "\r\n";
}

void TestFingerQuery::requestIsUserTextAndCrLf()
{
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, request);
    m_server->reply = "Login: ann\r\n";
    startQuery(user);
    // Checked before the test turns the event loop: the button, the reply area and the query
    // record are dealt with inside BFingerClick, not on connect.
    QVERIFY(!m_host.enabled);
    QCOMPARE(m_host.clears, 1);
    QCOMPARE(m_host.records, 1);
    QTRY_COMPARE_WITH_TIMEOUT(m_host.outcomes, QList {FingerOutcome::Closed}, 5000);
    QCOMPARE(m_server->requests, QList {request});
    QCOMPARE(m_host.shown, m_server->reply);
    QVERIFY(m_host.enabled);
    QVERIFY(!m_timer->isCounting());
    QVERIFY(m_messages.isEmpty());
}

void TestFingerQuery::userEditedAfterFingerIsSent()
{
    m_server->reply = "ok\n";
    // The user text is read when the connect is reported, not at the click: the box holds "ann" at
    // the click and "bob" when the request is built, and the server gets the one request for bob.
    startQuery("ann");
    // Finger has returned; the connect has not been reported yet.
    m_host.user = "bob";
    QTRY_COMPARE_WITH_TIMEOUT(m_host.outcomes, QList {FingerOutcome::Closed}, 5000);
    QCOMPARE(m_server->requests, QList<QByteArray> {"bob\r\n"});
}

void TestFingerQuery::longReplyArrivesInOrderInBlocks()
{
    m_server->reply = numberedLines(300);
    QVERIFY(m_server->reply.size() > 3 * FingerQuery::ReplyBufferSize);
    startQuery("ann");
    QTRY_COMPARE_WITH_TIMEOUT(m_host.outcomes, QList {FingerOutcome::Closed}, 5000);
    QCOMPARE(m_host.shown, m_server->reply);
    QVERIFY(m_host.reads.size() >= 4);
    for (int count : std::as_const(m_host.reads))
        QVERIFY(count >= 0 && count <= FingerQuery::ReplyBufferSize);
}

void TestFingerQuery::bytesUnreadAtCloseAreShown()
{
    int readsInClose = 0;
    bool inClose = false;
    // Wrapped around the query's own handler to count the reads that are reported while the
    // disconnect handler is still running. inClose is true for just that span, so reads before the
    // close add 0.
    m_socket->OnRead = [&](QObject *sender, TSocket *socket) {
        readsInClose += inClose ? 1 : 0;
        m_query->ClientSocketRead(sender, socket);
    };
    m_socket->OnDisconnect = [&](QObject *sender, TSocket *socket) {
        inClose = true;
        m_query->ClientSocketDisconnect(sender, socket);
        inClose = false;
    };
    // Short enough that a time-out left running after the close would fire within the 700 ms wait
    // at the end.
    m_timer->setInterval(300);
    m_server->reply = numberedLines(400);
    startQuery("ann");
    QTRY_COMPARE_WITH_TIMEOUT(m_host.outcomes, QList {FingerOutcome::Closed}, 5000);
    // Guards the premise of the test: if the reply was read to its end before the close, the
    // comparison below would prove nothing about unread bytes.
    QVERIFY2(readsInClose > 0, "the close came after the last byte: no bytes were left unread");
    QCOMPARE(m_host.shown, m_server->reply);
    QTest::qWait(700);
    QVERIFY(m_messages.isEmpty());
}

void TestFingerQuery::silentServerTimesOut()
{
    m_server->mode = FingerFixture::Mode::Silent;
    m_timer->setInterval(300);
    startQuery("ann");
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests, QList<QByteArray> {"ann\r\n"}, 5000);
    m_server->lastPeer()->write("partial");
    QTRY_COMPARE_WITH_TIMEOUT(m_messages, QStringList {QStringLiteral("Time out!")}, 5000);
    // Checked without a further wait: once the message is out, the outcome, button, timer and
    // socket must already be settled. The server hears of the disconnect later, through its own
    // socket, hence the wait below.
    QCOMPARE(m_host.outcomes, QList {FingerOutcome::TimedOut});
    QCOMPARE(m_host.shown, QByteArray("partial"));
    QVERIFY(m_host.enabled);
    QVERIFY(!m_timer->isCounting());
    QVERIFY(!m_socket->Connected());
    QTRY_COMPARE_WITH_TIMEOUT(m_server->disconnections, 1, 5000);
}

// The time-out counts from the last read: each read restarts it before the
// bytes are shown, so the time from the last shown read to the end is a lower
// bound of the time the query was silent.
void TestFingerQuery::timeOutNeverEndsEarly()
{
    constexpr int interval = 1000;
    m_server->mode = FingerFixture::Mode::Silent;
    m_timer->setInterval(interval);
    startQuery("ann");
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests, QList<QByteArray> {"ann\r\n"}, 5000);
    m_server->lastPeer()->write("first");
    QTRY_COMPARE_WITH_TIMEOUT(m_host.shown, QByteArray("first"), 5000);
    // Half the interval passes before the second read. If that read did not restart the count, the
    // end would come about 500 ms after it and the check for at least 1000 ms would fail.
    QTest::qWait(interval / 2);
    m_server->lastPeer()->write(" second");
    QTRY_COMPARE_WITH_TIMEOUT(m_host.outcomes, QList {FingerOutcome::TimedOut}, 5000);
    QCOMPARE(m_host.shown, QByteArray("first second"));
    QVERIFY2(m_host.shownToEndMs >= interval,
        qPrintable(QStringLiteral("ended %1 ms after the last read").arg(m_host.shownToEndMs)));
}

void TestFingerQuery::timerEndsQueryEvenWhenCloseDeliversBytes()
{
    m_server->mode = FingerFixture::Mode::Silent;
    m_timer->setInterval(300);
    startQuery("ann");
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests, QList<QByteArray> {"ann\r\n"}, 5000);
    QTcpSocket *peer = m_server->lastPeer();
    peer->write("late");
    // Pushes the bytes out without turning the event loop, so the client socket cannot report them
    // yet.
    QVERIFY(peer->waitForBytesWritten(2000));
    // The bytes wait in the client's socket, not yet reported, when the timer fires.
    QThread::msleep(100);
    // Called by hand, since waiting for the real timer would turn the event loop and deliver the
    // bytes first. Closing then delivers "late", and that read must not leave the timer running:
    // the 800 ms wait covers more than two intervals of 300 ms and would show a second message.
    m_query->Timer1Timer();
    QCOMPARE(m_host.shown, QByteArray("late"));
    QVERIFY(!m_timer->isCounting());
    QTest::qWait(800);
    QCOMPARE(m_messages, QStringList {QStringLiteral("Time out!")});
}

void TestFingerQuery::refusedConnectEndsAtOnce()
{
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const uint16_t port = closed.serverPort();
    closed.close();
    m_query->setPort(port);
    m_timer->setInterval(3000);
    startQuery("ann");
    const QString refused = QStringLiteral("Error 10061 (Connection refused) connecting");
    QTRY_COMPARE_WITH_TIMEOUT(m_messages, QStringList {refused}, 5000);
    QCOMPARE(m_host.outcomes, QList {FingerOutcome::ConnectFailed});
    QCOMPARE(m_host.details.front(), ShortText(refused.toLatin1()));
    QVERIFY(m_host.enabled);
    // The time-out does not follow: one message for one failure.
    QVERIFY(!m_timer->isCounting());
    // The next query runs normally.
    m_query->setPort(m_server->port());
    startQuery("ann");
    QTRY_COMPARE_WITH_TIMEOUT(m_host.outcomes.size(), 2, 5000);
    QCOMPARE(m_host.outcomes.back(), FingerOutcome::Closed);
}

void TestFingerQuery::openFailures_data()
{
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<QString>("message");
    QTest::newRow("unresolvable name")
        << QByteArray("no-such-host.invalid") << QStringLiteral("finding address for host");
}

void TestFingerQuery::openFailures()
{
    QFETCH(QByteArray, host);
    QFETCH(QString, message);
    m_host.host = ShortText(host);
    startQuery("ann");
    QTRY_COMPARE_WITH_TIMEOUT(m_messages.size(), 1, 10000);
    QVERIFY2(m_messages.front().endsWith(message), qPrintable(m_messages.front()));
    QCOMPARE(m_host.outcomes, QList {FingerOutcome::OpenFailed});
    QVERIFY(m_host.enabled);
    QVERIFY(!m_timer->isCounting());
    QCOMPARE(m_host.records, 1);
    QCOMPARE(m_server->connections, 0);
}

void TestFingerQuery::ipv6LiteralIsQueried_data()
{
    QTest::addColumn<QByteArray>("host");
    QTest::newRow("bare") << QByteArray("::1");
    QTest::newRow("in brackets, as user@[::1] leaves it") << QByteArray("[::1]");
}

void TestFingerQuery::ipv6LiteralIsQueried()
{
    QFETCH(QByteArray, host);
    // A second server, on the IPv6 loopback. The fixture's IPv4 server must see no connection at
    // the end, which shows that the query did not fall back to it.
    FingerFixture server6;
    if (!server6.listen(QHostAddress(QHostAddress::LocalHostIPv6)))
        QSKIP("this machine has no IPv6 loopback address");
    server6.reply = "Login: ann\r\n";
    m_host.host = ShortText(host);
    m_query->setPort(server6.port());
    startQuery("ann");
    QTRY_COMPARE_WITH_TIMEOUT(m_host.outcomes, QList {FingerOutcome::Closed}, 5000);
    QCOMPARE(server6.requests, QList<QByteArray> {"ann\r\n"});
    QCOMPARE(m_host.shown, server6.reply);
    QVERIFY(m_messages.isEmpty());
    QCOMPARE(m_server->connections, 0);
}

void TestFingerQuery::emptyHostDoesNothing()
{
    m_host.host = ShortText();
    m_host.shown = "old reply";
    startQuery("ann");
    QCOMPARE(m_host.clears, 0);
    QCOMPARE(m_host.records, 0);
    QCOMPARE(m_host.shown, QByteArray("old reply"));
    QVERIFY(m_host.enabled);
    QVERIFY(!m_timer->isCounting());
    QVERIFY(!m_socket->Socket());
    QTest::qWait(100);
    QCOMPARE(m_server->connections, 0);
    QVERIFY(m_messages.isEmpty());
}

void TestFingerQuery::timeOutZeroNeverEnds()
{
    m_server->mode = FingerFixture::Mode::Silent;
    m_timer->setInterval(0);
    startQuery("ann");
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests, QList<QByteArray> {"ann\r\n"}, 5000);
    // With interval 0 the timer does not end the query; the button stays disabled until the server
    // closes the connection.
    QTest::qWait(1200);
    QVERIFY(m_messages.isEmpty());
    QVERIFY(m_host.outcomes.isEmpty());
    QVERIFY(!m_host.enabled);
    m_server->closeAll();
    QTRY_COMPARE_WITH_TIMEOUT(m_host.outcomes, QList {FingerOutcome::Closed}, 5000);
    QVERIFY(m_host.enabled);
}

void TestFingerQuery::noNewQueryWhileLookupStillWaits()
{
    // The answer takes 1500 ms, the time-out comes after 200 ms and the second click after 700 ms,
    // so the click falls between the end of the query and the answer. The address is stored in
    // network byte order: 7F 00 00 01, which is 127.0.0.1.
    SocketsLib::setHostResolverForTesting([](const QByteArray &, uint32_t *address) {
        QThread::msleep(1500);
        *address = qToBigEndian(quint32(0x7F000001));
        return 0;
    });
    m_host.host = "slow.example";
    m_timer->setInterval(200);
    bool refusedWhileWaiting = false;
    // Runs inside the look-up's wait, after the time-out has ended the query.
    QTimer::singleShot(700, m_timer.get(), [&] {
        const int clearsBefore = m_host.clears;
        // A failed QVERIFY in here leaves the lambda alone, not the test; refusedWhileWaiting then
        // stays false and the check after startQuery fails.
        QVERIFY(m_query->openInProgress());
        QVERIFY(m_host.enabled);
        m_query->BFingerClick();
        refusedWhileWaiting = m_host.clears == clearsBefore && m_host.enabled;
    });
    startQuery("ann");
    // Open has returned: the look-up answered after the time-out closed the connection.
    QVERIFY(!m_query->openInProgress());
    QCOMPARE(m_messages, QStringList {QStringLiteral("Time out!")});
    QVERIFY(refusedWhileWaiting);
    // Gives a connect made with the late answer time to reach the server; none may come.
    QTest::qWait(200);
    QCOMPARE(m_server->connections, 0);

    // Once Open is done, queries go again.
    SocketsLib::setHostResolverForTesting({});
    m_host.host = "127.0.0.1";
    m_host.outcomes.clear();
    m_server->reply = "back\n";
    startQuery("ann");
    QTRY_COMPARE_WITH_TIMEOUT(m_host.outcomes, QList {FingerOutcome::Closed}, 5000);
    QCOMPARE(m_host.shown, QByteArray("back\n"));
}

// Runs the tests with an event loop but no display. The moc output is included below because the
// Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestFingerQuery)
#include "tst_fingerquery.moc"
