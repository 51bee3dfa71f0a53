/*
 * Checks which lines a message limiter lets through when the same text keeps coming. The tests
 * hand made-up times to admit, as offsets from one clock reading, so nothing waits and the results
 * do not hang on the machine's speed. They cover one kind over time, two kinds side by side, and a
 * table filled to Capacity.
 */
#include "platform/RepeatedMessages.h"

#include <QTest>

using namespace std::chrono_literals;

class TestRepeatedMessages : public QObject
{
    Q_OBJECT

private slots:
    void oneLinePerKindAndPeriod_data();
    void oneLinePerKindAndPeriod();
    void kindsAreCountedApart();
    void manyKindsStayBounded();
};

void TestRepeatedMessages::oneLinePerKindAndPeriod_data()
{
    // The same message at these seconds, and the lines written for it.
    QTest::addColumn<QList<int>>("seconds");
    QTest::addColumn<QStringList>("written");
    const QString reset = QStringLiteral("reset");
    QTest::newRow("repeats within the period") << QList<int> {0, 1, 9} << QStringList {reset};
    // Written at 0 and held back at 1 and 2, so the line at 10 carries a count of 2; exactly ten
    // seconds after the last written line is already enough.
    QTest::newRow("the next one tells the count") << QList<int> {
        0, 1, 2, 10} << QStringList {reset, QStringLiteral("reset (2 more like this left out)")};
    QTest::newRow("one a period, nothing left out")
        << QList<int> {0, 10, 20} << QStringList {reset, reset, reset};
    // 5 and 15 are held back, so 10 and 20 each tell of 1; nothing was held back after 20, so the
    // line at 60 is plain.
    QTest::newRow("the count starts again")
        << QList<int> {0, 5, 10, 15, 20, 60}
        << QStringList {reset, QStringLiteral("reset (1 more like this left out)"),
               QStringLiteral("reset (1 more like this left out)"), reset};
}

void TestRepeatedMessages::oneLinePerKindAndPeriod()
{
    QFETCH(QList<int>, seconds);
    QFETCH(QStringList, written);
    RepeatedMessages repeats;
    const auto start = RepeatedMessages::Clock::now();
    QStringList lines;
    for (const int second : seconds) {
        if (const auto line = repeats.admit(QStringLiteral("reset"), start + 1s * second))
            lines << *line;
    }
    QCOMPARE(lines, written);
}

void TestRepeatedMessages::kindsAreCountedApart()
{
    RepeatedMessages repeats;
    const auto now = RepeatedMessages::Clock::now();
    QCOMPARE(repeats.admit(QStringLiteral("reset"), now), QStringLiteral("reset"));
    QCOMPARE(repeats.admit(QStringLiteral("refused"), now + 1s), QStringLiteral("refused"));
    QVERIFY(!repeats.admit(QStringLiteral("reset"), now + 2s));
    // Ten seconds after its own first line, and without a count: the reset held back at 2 s is not
    // charged to this kind.
    QCOMPARE(repeats.admit(QStringLiteral("refused"), now + 11s), QStringLiteral("refused"));
}

void TestRepeatedMessages::manyKindsStayBounded()
{
    RepeatedMessages repeats;
    const auto now = RepeatedMessages::Clock::now();
    for (qsizetype i = 0; i < RepeatedMessages::Capacity; ++i)
        QVERIFY(repeats.admit(QString::number(i), now));
    // A new kind is still written when the table is full; an old one may then
    // come out once more within its period, never be lost for good.
    QVERIFY(repeats.admit(QStringLiteral("new"), now + 1s));
    QVERIFY(repeats.admit(QStringLiteral("0"), now + 2s));
}

QTEST_GUILESS_MAIN(TestRepeatedMessages)
#include "tst_repeatedmessages.moc"
