// Admission's rules as a table: table and waiters described in a few
// letters, the time, and the decision expected. No sockets.
#include "server/Admission.h"

#include <QTest>

namespace {

using Action = Admission::Action;
using Decision = Admission::Decision;

// One letter a slot, slot 1 first, each admitted at 0 in that order:
//   .  free
//   s  silent: no request line yet
//   r  request in, no transfer waiting for its reader
//   f  a transfer taking 8,000 B/s;  w  one taking 600 B/s (a slow link)
//   x  a transfer whose reader has taken 4 KB at its start and nothing since
//   p  a transfer on probation at 100 B/s;  q  one not measured yet;  k  one at 8,000 B/s
// Transfers start at 0; the last look is at now.
Admission::Slots slotsOf(const QByteArray &letters, qint64 now)
{
    Admission::Slots table {};
    // Letters missing at the end count as free slots. Index 0 is slot 1, so an expected slot 3 is
    // the third letter.
    for (int i = 0; i < Admission::SlotCount; ++i) {
        const char c = i < letters.size() ? letters.at(i) : '.';
        Admission::Slot &s = table[size_t(i)];
        if (c == '.')
            continue;
        s.occupied = true;
        // Each slot has a source of its own, apart from those of the waiters (from 500) and the
        // usual newcomer (999), so a per-source limit is reached only where a row arranges it.
        s.source = 100 + uint64_t(i);
        // The order of admission follows the slot number, which makes the leftmost of several
        // silent slots the first admitted.
        s.admission = uint64_t(i + 1);
        s.requestIn = c != 's';
        if (c == 's' || c == 'r')
            continue;
        s.waitingForReader = true;
        s.transferStart = 0;
        s.lookedAt = now;
        // The measured span cannot be longer than the transfer's age: at now = 300 it is 300 ms,
        // at 20000 it is the full window of 5000 ms.
        const qint64 span = std::min<qint64>(now, Admission::RateWindowMs);
        s.spanMs = span;
        // x and q fall through to rate 0; what sets them apart is assigned below.
        const qint64 rate = c == 'f' || c == 'k' ? 8000 : c == 'w' ? 600 : c == 'p' ? 100 : 0;
        const bool probation = c == 'p' || c == 'q' || c == 'k';
        // x keeps its 4096 bytes whatever the time, so its average sinks as now grows, while the
        // others have taken their rate for the whole time: f at 20000 has 160000 bytes.
        s.taken = c == 'x' ? 4096 : rate * now / 1000;
        // Over a full window f has 40000 bytes and w 3000, both above the 2,560 that the floor
        // asks for.
        s.takenOverSpan = rate * span / 1000;
        s.onProbation = probation;
        // Where the window begins decides the probation rows: at 7000 it begins at 2000, at 5500
        // it begins at 500, still inside the transfer's first second.
        s.spanStart = now - span;
        // -1 means not measured yet, which differs from a measured 0 bytes.
        if (c == 'q')
            s.takenOverSpan = -1;
    }
    return table;
}

// One letter a waiter, oldest first, arrived at 0: w without its line, W with
// it; l and L the same from a source lately cut for slowness.
std::vector<Admission::Waiter> waitersOf(const QByteArray &letters)
{
    std::vector<Admission::Waiter> waiters;
    for (const char c : letters) {
        Admission::Waiter w;
        // Read before the push, so the sources run 500, 501 and so on. The prefix equals the
        // source, which puts each waiter in a range of its own until a test changes it.
        w.source = 500 + waiters.size();
        w.prefix = w.source;
        w.requestIn = c == 'W' || c == 'L';
        w.endsNoTransfer = c == 'l' || c == 'L';
        waiters.push_back(w);
    }
    return waiters;
}

Admission rules(int perSource = 0)
{
    // In order: the per-source limit, where 0 sets none; the slowest rate a transfer may keep, in
    // bytes a second; and the longest wait in the queue, in ms.
    return Admission({perSource, 512, 30000});
}

} // namespace

// Lets QTest carry these types in data columns and QFETCH read them back.
Q_DECLARE_METATYPE(Admission::Decision)
Q_DECLARE_METATYPE(std::optional<Admission::Decision>)

class TestAdmission : public QObject
{
    Q_OBJECT

private slots:
    void arrival_data();
    void arrival();
    void review_data();
    void review();
    void fullQueueIsFairAmongPrefixes_data();
    void fullQueueIsFairAmongPrefixes();
    void slowTransfer_data();
    void slowTransfer();
    void nextReview();
};

// Each row is one newcomer and the answer it gets at once. A free slot is taken first; otherwise
// it may end a slow transfer, wait for a silent slot, or be told busy.
void TestAdmission::arrival_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QByteArray>("waiters");
    QTest::addColumn<bool>("slowSource"); // the newcomer's source was cut for slowness
    QTest::addColumn<int>("perSource");
    QTest::addColumn<qint64>("now");
    QTest::addColumn<Decision>("expected");
    QTest::newRow("empty table: the highest slot") << QByteArray(".....") << QByteArray() << false
                                                   << 0 << qint64(0) << Decision {Action::Admit, 5};
    QTest::newRow("a free slot beside waiters is still taken") << QByteArray(
        "ss.ss") << QByteArray("w") << false << 0 << qint64(0) << Decision {Action::Admit, 3};
    QTest::newRow("five requests in: busy at once") << QByteArray("rrrrr") << QByteArray() << false
                                                    << 0 << qint64(0) << Decision {Action::Busy};
    QTest::newRow("five fast transfers: busy at once")
        << QByteArray("fffff") << QByteArray() << false << 0 << qint64(20000)
        << Decision {Action::Busy};
    // A slow link that keeps going is not a slow transfer: 600 B/s is above the floor of 512.
    QTest::newRow("five 600 B/s readers: busy at once")
        << QByteArray("wwwww") << QByteArray() << false << 0 << qint64(60000)
        << Decision {Action::Busy};
    // Arriving never takes a silent slot away. The newcomer queues, and it is review that later
    // makes such a slot give up its place.
    QTest::newRow("one line missing: waits, however long it has been") << QByteArray(
        "rrsrr") << QByteArray() << false << 0 << qint64(5000) << Decision {Action::Queue};
    // 4096 bytes in 20 s average about 205 B/s and the last window brought none, so both measures
    // are under the floor.
    QTest::newRow("a stalled transfer past its window makes room")
        << QByteArray("rrxrr") << QByteArray() << false << 0 << qint64(20000)
        << Decision {Action::EndTransfer, 3};
    QTest::newRow("a stalled transfer in its first seconds is kept") << QByteArray(
        "rrxrr") << QByteArray() << false << 0 << qint64(4000) << Decision {Action::Busy};
    // At 6000 the window is empty, but 4096 bytes in 6 s still average about 683 B/s, above 512.
    QTest::newRow("a stalled transfer whose average is still above the rate is kept") << QByteArray(
        "rrxrr") << QByteArray() << false << 0 << qint64(6000) << Decision {Action::Busy};
    // Slot 3 goes although slot 1 took nothing at all in the window and slot 3 still took 500
    // bytes.
    QTest::newRow("probation comes before the slowest")
        << QByteArray("xrprr") << QByteArray() << false << 0 << qint64(20000)
        << Decision {Action::EndTransfer, 3};
    // The protection of a transfer's first window does not cover one on probation: at 300 ms it
    // can already be ended.
    QTest::newRow("on probation, not measured yet: slow all the same") << QByteArray(
        "rrqrr") << QByteArray() << false << 0 << qint64(300) << Decision {Action::EndTransfer, 3};
    QTest::newRow("on probation, keeping up over a window after its first second") << QByteArray(
        "rrkrr") << QByteArray() << false << 0 << qint64(7000) << Decision {Action::Busy};
    // Same 8,000 B/s as the row above, but a window reaching back into the first second does not
    // yet prove that the reader keeps up.
    QTest::newRow("on probation, its window still holds its first second") << QByteArray(
        "rrkrr") << QByteArray() << false << 0 << qint64(5500) << Decision {Action::EndTransfer, 3};
    // The table and time that end slot 3 for an ordinary newcomer; only the newcomer's own record
    // changes the answer.
    QTest::newRow("a newcomer from a source cut for slowness ends no transfer") << QByteArray(
        "rrxrr") << QByteArray() << true << 0 << qint64(20000) << Decision {Action::Busy};
    // The waiter alone fills the limit of 1, since no slot shares its source. Without the limit
    // the silent table would have let the newcomer queue.
    QTest::newRow("per-source limit counts the waiting too")
        << QByteArray("sssss") << QByteArray("w") << false << 1 << qint64(0)
        << Decision {Action::BusyOverSourceLimit};
}

void TestAdmission::arrival()
{
    QFETCH(QByteArray, table);
    QFETCH(QByteArray, waiters);
    QFETCH(bool, slowSource);
    QFETCH(int, perSource);
    QFETCH(qint64, now);
    QFETCH(Decision, expected);
    std::vector<Admission::Waiter> queue = waitersOf(waiters);
    Admission::Waiter newcomer;
    // With a limit, the newcomer shares its source with the first waiter.
    newcomer.source = perSource > 0 && !queue.empty() ? queue.front().source : 999;
    // Its prefix follows its source, though prefixes matter only once the queue is full.
    newcomer.prefix = newcomer.source;
    newcomer.arrivedAt = now;
    newcomer.endsNoTransfer = slowSource;
    const Decision got = rules(perSource).arrive(slotsOf(table, now), queue, newcomer, now);
    QCOMPARE(int(got.action), int(expected.action));
    QCOMPARE(got.slot, expected.slot);
    QCOMPARE(got.waiter, expected.waiter);
}

// Each row is one look at the queue some time after the arrivals. An empty expectation means that
// nothing is to be done yet; in a decision, slots count from 1 and waiters from 0, with -1 for no
// slot.
void TestAdmission::review_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QByteArray>("waiters");
    QTest::addColumn<qint64>("now");
    QTest::addColumn<std::optional<Decision>>("expected");
    QTest::addColumn<int>("freed"); // slots ended before their line came
    QTest::newRow("nobody waits: nothing to do")
        << QByteArray("sssss") << QByteArray() << qint64(5000) << std::optional<Decision>() << 0;
    QTest::newRow("silent table within the grace: the waiter waits")
        << QByteArray("rsrsr") << QByteArray("w") << Admission::GraceMs - 1
        << std::optional<Decision>() << 0;
    // The grace ends exactly at GraceMs, one millisecond after the row above. Slots 2 and 4 are
    // both silent; slot 2 was admitted earlier.
    QTest::newRow("past the grace the first admitted gives its place up")
        << QByteArray("rsrsr") << QByteArray("w") << Admission::GraceMs
        << std::optional<Decision>(Decision {Action::GiveUp, 2, 0}) << 0;
    // Waiter 2 passes two older ones because its request line is already in and can be answered
    // straight away.
    QTest::newRow("a waiter whose line is in comes first")
        << QByteArray("sssss") << QByteArray("wwWw") << Admission::GraceMs
        << std::optional<Decision>(Decision {Action::GiveUp, 1, 2}) << 0;
    // With no silent slot and no slow transfer left, no place can be made, so the waiter hears it
    // at 100 ms and not at its deadline.
    QTest::newRow("every line in: the waiter is told busy")
        << QByteArray("rrrrr") << QByteArray("W") << qint64(100)
        << std::optional<Decision>(Decision {Action::BusyWaiter, -1, 0}) << 0;
    QTest::newRow("a slot that ended before its line is the waiter's")
        << QByteArray("rr.rr") << QByteArray("wW") << qint64(100)
        << std::optional<Decision>(Decision {Action::Seat, 3, 1}) << 1;
    // The same free slot 3 as above, but freed is 0: review seats a waiter only in slots counted
    // there, so this one stays open for newcomers.
    QTest::newRow("a slot freed by its answer is not the waiter's")
        << QByteArray("rr.rr") << QByteArray("W") << qint64(100)
        << std::optional<Decision>(Decision {Action::BusyWaiter, -1, 0}) << 0;
    QTest::newRow("a silent slot past its grace goes before a slow transfer")
        << QByteArray("rrxrs") << QByteArray("w") << qint64(20000)
        << std::optional<Decision>(Decision {Action::GiveUp, 5, 0}) << 0;
    QTest::newRow("a slow transfer for a waiter, when no slot is silent")
        << QByteArray("rrxrr") << QByteArray("W") << qint64(20000)
        << std::optional<Decision>(Decision {Action::EndTransfer, 3, 0}) << 0;
    QTest::newRow("a waiter cut lately for slowness ends no transfer")
        << QByteArray("rrxrr") << QByteArray("L") << qint64(20000)
        << std::optional<Decision>(Decision {Action::BusyWaiter, -1, 0}) << 0;
    // The deadline comes before the grace: the silent slots could have given up their places by
    // now, yet a waiter that arrived at 0 is turned away at 30000.
    QTest::newRow("the wait has its deadline")
        << QByteArray("sssss") << QByteArray("w") << qint64(30000)
        << std::optional<Decision>(Decision {Action::BusyWaiter, -1, 0}) << 0;
}

void TestAdmission::review()
{
    QFETCH(QByteArray, table);
    QFETCH(QByteArray, waiters);
    QFETCH(qint64, now);
    QFETCH(std::optional<Decision>, expected);
    QFETCH(int, freed);
    const std::optional<Decision> got
        = rules().review(slotsOf(table, now), waitersOf(waiters), now, freed);
    // Checked before either value is read: past this line both hold a decision or neither does.
    QCOMPARE(got.has_value(), expected.has_value());
    if (!got)
        return;
    QCOMPARE(int(got->action), int(expected->action));
    QCOMPARE(got->slot, expected->slot);
    QCOMPARE(got->waiter, expected->waiter);
}

void TestAdmission::fullQueueIsFairAmongPrefixes_data()
{
    QTest::addColumn<int>("fromOnePrefix"); // of the full queue, the rest each from its own
    QTest::addColumn<bool>("newcomerFromIt");
    QTest::addColumn<Decision>("expected");
    // Waiters 0 to 9 share a prefix, so number 9 is the newest of them. The newcomer is queued and
    // waiter 9 loses its place.
    QTest::newRow("one range holds most: its newest makes way")
        << 10 << false << Decision {Action::Queue, -1, 9};
    QTest::newRow("the newcomer is of that range: busy") << 10 << true << Decision {Action::Busy};
    // With one waiter to each prefix no range holds more than its share, so nobody is pushed out
    // for the newcomer.
    QTest::newRow("every place from its own range: busy") << 1 << false << Decision {Action::Busy};
}

void TestAdmission::fullQueueIsFairAmongPrefixes()
{
    QFETCH(int, fromOnePrefix);
    QFETCH(bool, newcomerFromIt);
    QFETCH(Decision, expected);
    std::vector<Admission::Waiter> queue = waitersOf(QByteArray(Admission::QueueLimit, 'w'));
    for (int i = 0; i < fromOnePrefix; ++i)
        queue[size_t(i)].prefix = 7;
    Admission::Waiter newcomer;
    newcomer.prefix = newcomerFromIt ? 7 : 12345;
    // The silent table would let the newcomer wait, so the full queue alone decides the outcome.
    const Decision got = rules().arrive(slotsOf("sssss", 0), queue, newcomer, 0);
    QCOMPARE(int(got.action), int(expected.action));
    QCOMPARE(got.waiter, expected.waiter);
}

// A transfer is slow only when it is at least a window old and both its last window and its
// average since the start are below the floor.
void TestAdmission::slowTransfer_data()
{
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("taken");
    QTest::addColumn<qint64>("overWindow");
    QTest::addColumn<qint64>("now");
    QTest::addColumn<bool>("slow");
    // The window is RateWindowMs; the floor 512 B/s (2,560 bytes a window).
    QTest::newRow("young: never judged")
        << qint64(0) << qint64(0) << qint64(0) << qint64(4999) << false;
    QTest::newRow("nothing taken for the window")
        << qint64(0) << qint64(0) << qint64(0) << qint64(5000) << true;
    QTest::newRow("600 B/s") << qint64(0) << qint64(600 * 60) << qint64(600 * 5) << qint64(60000)
                             << false;
    // 36000 bytes in 60 s average 600 B/s, which carries the transfer through an empty window.
    QTest::newRow("a stall, its average still above the rate")
        << qint64(0) << qint64(600 * 60) << qint64(0) << qint64(60000) << false;
    // 2000 bytes are under the window's 2,560, and 20000 in 60 s average only about 333 B/s.
    QTest::newRow("a window below, the average below")
        << qint64(0) << qint64(20000) << qint64(2000) << qint64(60000) << true;
    QTest::newRow("a burst in the window keeps it")
        << qint64(0) << qint64(20000) << qint64(3000) << qint64(60000) << false;
}

void TestAdmission::slowTransfer()
{
    QFETCH(qint64, start);
    QFETCH(qint64, taken);
    QFETCH(qint64, overWindow);
    QFETCH(qint64, now);
    QFETCH(bool, slow);
    Admission::Slot s;
    s.occupied = true;
    s.requestIn = true;
    s.waitingForReader = true;
    s.transferStart = start;
    s.lookedAt = now;
    s.taken = taken;
    s.spanMs = std::min(now - start, Admission::RateWindowMs);
    s.takenOverSpan = overWindow;
    QCOMPARE(rules().isSlow(s, now), slow);
    // A floor of 0 switches the judgement off, so even the rows that are slow above must pass
    // here.
    QVERIFY(!Admission({0, 0, 30000}).isSlow(s, now)); // serverminrate=0
}

// The time of the next look is the earliest moment at which a review could decide something new,
// or -1 while nobody waits.
void TestAdmission::nextReview()
{
    const Admission a = rules();
    Admission::Slots table = slotsOf("rrsrr", 0);
    // Index 2 is the silent slot 3. Admitted at 300, its grace ends at 300 + GraceMs, ahead of the
    // waiter's deadline.
    table[2].admittedAt = 300;
    QCOMPARE(a.nextReviewAt(table, {}), qint64(-1));
    QCOMPARE(a.nextReviewAt(table, waitersOf("w")), 300 + Admission::GraceMs);
    // With every request in, no grace is running and only the deadline of the waiter that came at
    // 0 is left.
    QCOMPARE(a.nextReviewAt(slotsOf("rrrrr", 0), waitersOf("w")), qint64(30000));
}

// Needs no display: the rules are plain computation, so a core application is enough.
QTEST_GUILESS_MAIN(TestAdmission)
#include "tst_admission.moc"
