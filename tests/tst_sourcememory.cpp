#include "server/SourceMemory.h"

#include <QTest>

class TestSourceMemory : public QObject
{
    Q_OBJECT

private slots:
    void remembersForAWhile_data();
    void remembersForAWhile();
    void fullTableDropsTheOldest();
};

void TestSourceMemory::remembersForAWhile_data()
{
    QTest::addColumn<qint64>("later");
    QTest::addColumn<bool>("known");
    QTest::newRow("at once") << qint64(0) << true;
    QTest::newRow("just before the end") << SourceMemory::MemoryMs - 1 << true;
    QTest::newRow("at the end") << SourceMemory::MemoryMs << false;
}

// A source is known for MemoryMs from the last time it was remembered; other
// sources are not known at all.
void TestSourceMemory::remembersForAWhile()
{
    QFETCH(qint64, later);
    QFETCH(bool, known);
    SourceMemory sources;
    sources.remember(7, 1000);
    QCOMPARE(sources.contains(7, 1000 + later), known);
    QVERIFY(!sources.contains(8, 1000));
    sources.remember(7, 5000);
    QVERIFY(sources.contains(7, 5000 + SourceMemory::MemoryMs - 1));
}

// A peer with many addresses cannot make the table grow: the source
// remembered longest ago gives way, and one remembered again is new again.
void TestSourceMemory::fullTableDropsTheOldest()
{
    SourceMemory sources;
    for (int i = 0; i < SourceMemory::Capacity; ++i)
        sources.remember(uint64_t(i), i);
    sources.remember(0, 100);
    sources.remember(1000, 101);
    QVERIFY(sources.contains(1000, 101));
    QVERIFY(sources.contains(0, 101));
    QVERIFY(!sources.contains(1, 101));
    QVERIFY(sources.contains(2, 101));
}

QTEST_GUILESS_MAIN(TestSourceMemory)
#include "tst_sourcememory.moc"
