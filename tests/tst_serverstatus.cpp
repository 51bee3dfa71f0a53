// What the server says of itself beside its window: the last hour by the
// minute, the kernel's listen-queue counters as /proc gives them, and the
// status line for the service manager.
#include "core/ServiceStatus.h"
#include "platform/ListenQueueCounters.h"
#include "server/RecentCounts.h"

#include <QTest>

#include <numeric>

class TestServerStatus : public QObject
{
    Q_OBJECT

private slots:
    void recentCountsByTheMinute();
    void listenQueueCounters_data();
    void listenQueueCounters();
    void statusLine_data();
    void statusLine();
};

void TestServerStatus::recentCountsByTheMinute()
{
    using Kind = RecentCounts::Kind;
    constexpr qint64 Minute = RecentCounts::MinuteMs;
    RecentCounts counts;
    // Two answers in minute 0, one in minute 5, busy answers in minutes 5 and 50.
    counts.add(Kind::Answered, 10);
    // The last millisecond of minute 0 still belongs to it: times are rounded down to the minute.
    counts.add(Kind::Answered, Minute - 1);
    counts.add(Kind::Answered, 5 * Minute);
    counts.add(Kind::Busy, 5 * Minute + 7);
    counts.add(Kind::Busy, 50 * Minute);
    counts.add(Kind::Refused, 50 * Minute + 1);

    const auto at59 = counts.answeredPerMinute(59 * Minute);
    // At minute 59 the hour covers minutes 0 to 59, oldest first, so the index equals the minute:
    // 2 at the front, 1 at index 5.
    QCOMPARE(at59.front(), 2);
    QCOMPARE(at59[5], 1);
    // 2 + 1 = 3: busy and refused entries stay out of the answered series.
    QCOMPARE(std::accumulate(at59.begin(), at59.end(), 0), 3);
    // Ten minutes ending at minute 59 are minutes 50 to 59. The busy answer at minute 50 is just
    // inside, the one at minute 5 outside; asking for 60 minutes finds both.
    QCOMPARE(counts.inLastMinutes(Kind::Busy, 10, 59 * Minute), 1);
    QCOMPARE(counts.inLastMinutes(Kind::Refused, 10, 59 * Minute), 1);
    QCOMPARE(counts.inLastMinutes(Kind::Busy, 60, 59 * Minute), 2);
    // An hour later minute 0 is gone, though its bucket was never written again.
    const auto at60 = counts.answeredPerMinute(60 * Minute);
    QCOMPARE(std::accumulate(at60.begin(), at60.end(), 0), 1);
    // The hour now covers minutes 1 to 60, so minute 5 has moved from index 5 to index 4.
    QCOMPARE(at60[4], 1);
    // A bucket written again starts from nothing.
    counts.add(Kind::Answered, 65 * Minute);
    // Minute 65 takes over the bucket of minute 5, sixty minutes older. Without clearing, this
    // would read 2, and the busy answer of minute 5 would show up in the next check.
    QCOMPARE(counts.answeredPerMinute(65 * Minute).back(), 1);
    QCOMPARE(counts.inLastMinutes(Kind::Busy, 10, 65 * Minute), 0);
    // Early in the clock, no minute before 0 is counted.
    QCOMPARE(RecentCounts().inLastMinutes(Kind::Busy, 10, 0), 0);
}

// Each group is a line of names followed by a line of values, matched by position. -1 in a row
// means that parse must return nothing.
void TestServerStatus::listenQueueCounters_data()
{
    QTest::addColumn<QByteArray>("netstat");
    QTest::addColumn<qint64>("overflows");
    QTest::addColumn<qint64>("drops");
    QTest::newRow("as Linux writes it")
        << QByteArray("TcpExt: SyncookiesSent ListenOverflows ListenDrops TCPHPHits\n"
                      "TcpExt: 0 17 21 3\n"
                      "IpExt: InNoRoutes\nIpExt: 0\n")
        << qint64(17) << qint64(21);
    // Names in the other order: 9 belongs to ListenDrops and 8 to ListenOverflows, so fixed
    // positions would swap them.
    QTest::newRow("after another group") << QByteArray(
        "IpExt: InNoRoutes\nIpExt: 4\nTcpExt: ListenDrops ListenOverflows\n"
        "TcpExt: 9 8\n") << qint64(8) << qint64(9);
    QTest::newRow("without the counters")
        << QByteArray("TcpExt: SyncookiesSent\nTcpExt: 0\n") << qint64(-1) << qint64(-1);
    // One value for two names: the whole result is empty, even though the overflows could be read.
    QTest::newRow("values cut short")
        << QByteArray("TcpExt: ListenOverflows ListenDrops\nTcpExt: 1\n") << qint64(-1)
        << qint64(-1);
    QTest::newRow("empty") << QByteArray() << qint64(-1) << qint64(-1);
}

void TestServerStatus::listenQueueCounters()
{
    QFETCH(QByteArray, netstat);
    QFETCH(qint64, overflows);
    QFETCH(qint64, drops);
    const std::optional<ListenQueueCounters> counters = ListenQueueCounters::parse(netstat);
    QCOMPARE(counters.has_value(), overflows >= 0);
    // Rows expecting no result end with the check above; reading an empty optional would be
    // undefined.
    if (counters) {
        QCOMPARE(counters->overflows, overflows);
        QCOMPARE(counters->drops, drops);
    }
}

void TestServerStatus::statusLine_data()
{
    QTest::addColumn<int>("busy");
    QTest::addColumn<qint64>("answered");
    QTest::addColumn<qint64>("busyAnswers");
    QTest::addColumn<qint64>("peerFaults");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("at start") << 0 << qint64(0) << qint64(0) << qint64(0)
                              << QByteArray("0 of 5 slots busy, 0 answered, 0 busy answers");
    QTest::newRow("thousands") << 3 << qint64(1204) << qint64(12) << qint64(0)
                               << QByteArray("3 of 5 slots busy, 1,204 answered, 12 busy answers");
    // Two wordings appear only here: "answer" in the singular for exactly 1, and the peer faults,
    // which the rows with 0 leave out.
    QTest::newRow("millions, one busy answer, peer faults")
        << 5 << qint64(12345678) << qint64(1) << qint64(2)
        << QByteArray("5 of 5 slots busy, 12,345,678 answered, 1 busy answer, 2 peer faults");
}

void TestServerStatus::statusLine()
{
    QFETCH(int, busy);
    QFETCH(qint64, answered);
    QFETCH(qint64, busyAnswers);
    QFETCH(qint64, peerFaults);
    QFETCH(QByteArray, line);
    ServerCounters counters;
    // Every kind of answer counts as answered.
    counters.PlanAnswers = answered / 2;
    counters.DefaultsAnswers = answered / 4;
    // The remainder takes up what the divisions round off, so the three always add up to answered:
    // 12345678 splits into 6172839, 3086419 and 3086420.
    counters.NoFileAnswers = answered - answered / 2 - answered / 4;
    // Busy answers are not part of the answered sum: with 12 of them the line still says 1,204
    // answered.
    counters.BusyAnswers = busyAnswers;
    counters.PeerFaults = peerFaults;
    QCOMPARE(ServiceStatus::line(busy, 5, counters), line);
}

QTEST_GUILESS_MAIN(TestServerStatus)
#include "tst_serverstatus.moc"
