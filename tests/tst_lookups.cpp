/*
 * Tests host look-ups, the time-out ticker and the start and release of the socket library through
 * real socket components. LookupHost blocks its caller but runs the event loop meanwhile, so a
 * reply, a time-out, a deadline or the end of the program can finish the wait; failure comes as an
 * ESockError. Slow resolvers are put in to decide which of these comes first. SockLayer::state()
 * is shared by the components of the process, so a test has to let go of its own before cleanup()
 * looks at it.
 */
#include "platform/AppTerminating.h"
#include "platform/SocketsLib.h"
#include "tst_socksupport.h"

#include <QThread>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>

namespace {

// A resolver that answers after a while, as a slow name server would.
SocketsLib::HostResolver slowResolver(int ms)
{
    // The delay is captured by value because the resolver is used long after slowResolver() has
    // returned.
    return [ms](const QByteArray &, uint32_t *address) {
        // Blocks the thread it runs in. The time-out tests depend on that not being the waiting
        // thread, whose event loop has to go on.
        QThread::msleep(ms);
        *address = htonl(INADDR_LOOPBACK);
        return 0;
    };
}

// Gives the text of the ESockError that f raises, or an empty array when it raises none. Other
// exceptions pass through and fail the test.
QByteArray raisedBy(const std::function<void()> &f)
{
    try {
        f();
    } catch (const ESockError &e) {
        return e.what();
    }
    return QByteArray();
}

} // namespace

class TestLookups : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void hostLookup();
    void addressLiteralNeedsNoWait_data();
    void addressLiteralNeedsNoWait();
    void serviceAndPortWriters_data();
    void serviceAndPortWriters();
    void lookupTimeOutFiresEventsThenRaises();
    void lateReplyAfterTimeOutIsDropped();
    void hungResolverEndsWithTryAgain();
    void waitWithoutTimeoutWaitsForReply();
    void tickerCountsTwoArmedComponents();
    void rearmingKeepsComponentOnceInChain();
    void terminatingEndsWait();
    void terminatingStopsEventsButNotClosedNotifications();
    void lastComponentReleasesLibrary();
    void startupFailureRaises();

private:
    std::unique_ptr<MessageRecorder> messages;
};

void TestLookups::init()
{
    messages = std::make_unique<MessageRecorder>();
}

// Puts back the process-wide settings that a test may have changed, also after a failed check. The
// components are locals of the test functions and are gone by now, so a library still started
// means that one was not counted out.
void TestLookups::cleanup()
{
    SocketsLib::setHostResolverForTesting({});
    SocketsLib::setLookupDeadline(std::chrono::milliseconds(5000));
    AppTerminating::setTerminating(false);
    messages.reset();
    QVERIFY(!SockLayer::state().Started());
}

void TestLookups::hostLookup()
{
    TClientSocket c;
    // The answer must end the wait by itself, well before the look-up's own
    // 5-second deadline would wake it: with Qt's plain Unix event loop
    // (QT_NO_GLIB, the second run of this test) a reply delivered in the same
    // pass used to leave the wait asleep until some unrelated event came.
    QElapsedTimer waited;
    waited.start();
    QCOMPARE(c.LookupHost("localhost"), htonl(INADDR_LOOPBACK));
    // Half the deadline: an answer that ends the wait itself stays well below, one noticed only
    // when the deadline wakes the loop does not.
    QCOMPARE_LT(waited.elapsed(), 2500);
    // The ending .invalid is reserved and cannot be registered, so the name does not resolve on
    // any proper network.
    QCOMPARE(raisedBy([&] { c.LookupHost("no-such-host.invalid"); }),
        QByteArray("Error 11001 (Host not found) finding address for host"));
    // One look-up succeeded and one raised; both have to leave the wait, or the depth would stay
    // above zero.
    QCOMPARE(SockLayer::state().WaitDepth(), int16_t(0));
}

// An address written out is its own answer: no worker, and the event loop
// never runs during the look-up (a zero timer set before it has not fired
// after it). A name is answered through the loop.
void TestLookups::addressLiteralNeedsNoWait_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("family");
    QTest::addColumn<bool>("atOnce");
    QTest::newRow("IPv4 literal") << QByteArray("127.0.0.1") << 0 << true;
    QTest::newRow("IPv4 literal, IPv4 only") << QByteArray("127.0.0.1") << 2 << true;
    QTest::newRow("IPv6 literal") << QByteArray("::1") << 0 << true;
    QTest::newRow("a name") << QByteArray("localhost") << 0 << false;
}

void TestLookups::addressLiteralNeedsNoWait()
{
    QFETCH(QByteArray, name);
    QFETCH(int, family);
    QFETCH(bool, atOnce);
    TClientSocket c;
    bool loopRan = false;
    // A zero timer fires in the first pass of the event loop, so the flag tells whether the
    // look-up ran the loop.
    QTimer::singleShot(0, this, [&] { loopRan = true; });
    const std::vector<SocketsLib::HostAddress> found
        = c.LookupHostAddresses(ShortText(name), family);
    QVERIFY(!found.empty());
    QCOMPARE(loopRan, !atOnce);
    // Lets a timer still pending fire now. It refers to a local flag and would otherwise disturb
    // the second half or fire after the flag is gone.
    QTRY_VERIFY(loopRan);
    // LookupHost gives a 32-bit address, which cannot hold the IPv6 literal, so that row ends
    // here.
    if (!name.contains(':')) {
        loopRan = false;
        QTimer::singleShot(0, this, [&] { loopRan = true; });
        QCOMPARE(c.LookupHost(ShortText(name)), htonl(INADDR_LOOPBACK));
        QCOMPARE(loopRan, !atOnce);
        QTRY_VERIFY(loopRan);
    }
}

void TestLookups::serviceAndPortWriters_data()
{
    QTest::addColumn<QByteArray>("service");
    QTest::addColumn<int>("port");
    QTest::newRow("finger") << QByteArray("finger") << 79;
    QTest::newRow("unknown name") << QByteArray("no-such-service") << 0;
    QTest::newRow("empty") << QByteArray() << 0;
}

// Setting a service looks up its port, with 0 for an unknown name, which is kept all the same. The
// other way round, port 0 clears the name and port 79 brings "finger" back.
void TestLookups::serviceAndPortWriters()
{
    QFETCH(QByteArray, service);
    QFETCH(int, port);
    TClientSocket c;
    c.SetService(ShortText(service));
    QCOMPARE(int(c.Port()), port);
    QCOMPARE(c.Service().bytes(), service);
    if (port) {
        c.SetPort(0);
        QVERIFY(c.Service().isEmpty());
        c.SetPort(uint16_t(port));
        QCOMPARE(c.Service().bytes(), service);
    }
}

// The time-out of one second runs out while the resolver sleeps for three. The events come in a
// fixed order, the status report before OnTimeOut, and only then does the call raise. Afterwards
// the component is disarmed and the ticker stopped.
void TestLookups::lookupTimeOutFiresEventsThenRaises()
{
    SocketsLib::setHostResolverForTesting(slowResolver(3000));
    TClientSocket c;
    EventLog log;
    log.attach(&c);
    c.OnTimeOut = [&](QObject *, TSocket *) { log.lines << QStringLiteral("timeout"); };
    c.SetTimeOut(1);
    QCOMPARE(raisedBy([&] { c.LookupHost("slow.example"); }),
        QByteArray("Error 10060 (Connection timed out) finding address for host"));
    QCOMPARE(log.lines, (QStringList {QStringLiteral("info 8"), QStringLiteral("timeout")}));
    QVERIFY(c.TimedOut());
    QVERIFY(!c.Armed());
    QCOMPARE(SockLayer::state().ArmedCount(), int16_t(0));
    QVERIFY(!SockLayer::state().TimeoutTicker());
}

// The answer arrives after the wait gave up and its buffer is gone; it must
// not be written anywhere (the sanitizer build would see it).
void TestLookups::lateReplyAfterTimeOutIsDropped()
{
    // The resolver answers 300 ms after the one-second time-out, and settle(800) below covers that
    // moment.
    SocketsLib::setHostResolverForTesting(slowResolver(1300));
    TClientSocket c;
    c.OnTimeOut = [](QObject *, TSocket *) {};
    c.SetTimeOut(1);
    QVERIFY(!raisedBy([&] { c.LookupHost("slow.example"); }).isEmpty());
    const TLookupReply before = c.LookupReply();
    settle(800);
    QCOMPARE(c.LookupReply().TaskHandle, before.TaskHandle);
}

void TestLookups::hungResolverEndsWithTryAgain()
{
    SocketsLib::setHostResolverForTesting(slowResolver(20000));
    // Shortens the look-up's own limit. No time-out is set on the component, so the error is 11002
    // and not the 10060 of a component that timed out.
    SocketsLib::setLookupDeadline(std::chrono::milliseconds(200));
    TClientSocket c;
    QCOMPARE(raisedBy([&] { c.LookupHost("hung.example"); }),
        QByteArray("Error 11002 (Non-Authoritative Host not found) finding address for host"));
}

void TestLookups::waitWithoutTimeoutWaitsForReply()
{
    // Longer than the time-out of one second but within the five-second deadline, so the answer
    // still arrives if nothing was armed.
    SocketsLib::setHostResolverForTesting(slowResolver(1200));
    TClientSocket c;
    c.SetTimeOut(1); // no OnTimeOut: nothing is armed
    QCOMPARE(c.LookupHost("slow.example"), htonl(INADDR_LOOPBACK));
    QVERIFY(!c.TimedOut());
}

void TestLookups::tickerCountsTwoArmedComponents()
{
    TClientSocket first;
    TClientSocket second;
    QStringList order;
    first.OnTimeOut = [&](QObject *, TSocket *) { order << QStringLiteral("first"); };
    second.OnTimeOut = [&](QObject *, TSocket *) { order << QStringLiteral("second"); };
    first.SetTimeOut(2);
    second.SetTimeOut(2);
    first.StartTimer();
    second.StartTimer();
    QCOMPARE(SockLayer::state().ArmedCount(), int16_t(2));
    // The chain starts with the component armed last, whereas the tick below counts the one armed
    // first before it.
    QCOMPARE(SockLayer::state().ArmedChain(), &second);
    QVERIFY(SockLayer::state().TimeoutTicker());
    QTRY_COMPARE_WITH_TIMEOUT(order.size(), 2, 4000);
    // Both run out on the same tick; the earlier armed is counted first.
    QCOMPARE(order, (QStringList {QStringLiteral("first"), QStringLiteral("second")}));
    QCOMPARE(SockLayer::state().ArmedCount(), int16_t(0));
    QVERIFY(!SockLayer::state().TimeoutTicker());
    // The ticker runs only while something is armed: arming one component starts it again and
    // stopping that one ends it.
    first.StartTimer();
    QVERIFY(SockLayer::state().TimeoutTicker());
    first.StopTimer();
    QVERIFY(!SockLayer::state().TimeoutTicker());
}

// Arming twice must not link the component a second time. With a single entry both neighbours are
// null; a component linked to itself would make the chain endless.
void TestLookups::rearmingKeepsComponentOnceInChain()
{
    TClientSocket c;
    c.OnTimeOut = [](QObject *, TSocket *) {};
    c.SetTimeOut(5);
    c.StartTimer();
    c.StartTimer();
    QCOMPARE(SockLayer::state().ArmedCount(), int16_t(1));
    QVERIFY(!c.NextArmed() && !c.PrevArmed());
    c.StopTimer();
    QCOMPARE(SockLayer::state().ArmedCount(), int16_t(0));
}

void TestLookups::terminatingEndsWait()
{
    SocketsLib::setHostResolverForTesting(slowResolver(3000));
    TClientSocket c;
    // Fires inside the wait's event loop, long before the resolver's three seconds are over, so
    // the flag alone ends the look-up.
    QTimer::singleShot(100, this, [] { AppTerminating::setTerminating(true); });
    QCOMPARE(raisedBy([&] { c.LookupHost("slow.example"); }),
        QByteArray("Error 10004 (Interrupted system call) finding address for host"));
}

void TestLookups::terminatingStopsEventsButNotClosedNotifications()
{
    TServerSocket s;
    EventLog log;
    log.attach(&s);
    AppTerminating::setTerminating(true);
    // The message goes straight to WndProc, without any connection. The same one is dropped while
    // the program is ending and reported once the flag is cleared, which shows that the flag made
    // the difference.
    TMessage event {WM_SOCKETEVENT, 12345, MakeLParam(FD_READ, 0), 0};
    s.WndProc(event);
    QVERIFY(log.lines.isEmpty());
    AppTerminating::setTerminating(false);
    s.WndProc(event);
    QCOMPARE(log.lines, QStringList {QStringLiteral("info 10")});
}

void TestLookups::lastComponentReleasesLibrary()
{
    {
        TClientSocket a;
        // Owned by a, so it is destroyed with it at the end of the block. It is armed at that
        // moment, and going away has to take it off the ticker too.
        auto *b = new TServerSocket(&a);
        QCOMPARE(SockLayer::state().InstanceCount(), int16_t(2));
        QVERIFY(SockLayer::state().Started());
        b->OnTimeOut = [](QObject *, TSocket *) {};
        b->SetTimeOut(3);
        b->StartTimer();
    }
    QVERIFY(!SockLayer::state().Started());
    QVERIFY(!SockLayer::state().TimeoutTicker());
    QCOMPARE(SockLayer::state().InstanceCount(), int16_t(0));
    // A release is not final: the next component starts the library again.
    TClientSocket again;
    QVERIFY(SockLayer::state().Started());
}

void TestLookups::startupFailureRaises()
{
    SocketsLib::failNextStartupForTesting(10091);
    // The constructor starts the library, so the failure comes out of it as an exception and no
    // component is left to count.
    QCOMPARE(raisedBy([] { TClientSocket c; }),
        QByteArray("Error 10091 (Network SubSystem is unavailable) starting up WinSock"));
    QVERIFY(!SockLayer::state().Started());
}

QTEST_GUILESS_MAIN(TestLookups)
#include "tst_lookups.moc"
