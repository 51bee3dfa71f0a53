/*
 * Tests the plan diff at three levels: the exact hunks for small inputs, the line counts and hunks
 * for large inputs where the search is bounded, and the two header lines. Qt Test runs a _data
 * slot first to fill a table, then the slot of the same name once per row. Small rows compare the
 * whole output, while large rows are proved by applying the hunks to the old lines and comparing
 * the result with the new text. The slots share no state but the process time zone, which the
 * header test sets.
 */
#include "watch/PlanDiff.h"

#include <QTest>
#include <QTimeZone>

#include <ctime>

// The diff's output against GNU diff -u for the same lines (its hunks, without
// the two file header lines).
class TestPlanDiff : public QObject
{
    Q_OBJECT

private slots:
    void unifiedDiff_data();
    void unifiedDiff();
    void workIsBounded_data();
    void workIsBounded();
    void headerNamesBothVersions();
};

void TestPlanDiff::unifiedDiff_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QByteArray>("diff");

    QTest::newRow("change in the middle, three lines of context")
        << QByteArray("a\nb\nc\nd\ne\nf\ng\nh\ni\n") << QByteArray("a\nb\nc\nd\nE\nf\ng\nh\ni\n")
        << QByteArray("@@ -2,7 +2,7 @@\n b\n c\n d\n-e\n+E\n f\n g\n h\n");
    QTest::newRow("two changes far apart: two hunks")
        << QByteArray("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n16\n")
        << QByteArray("1\ntwo\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\nfifteen\n16\n")
        << QByteArray("@@ -1,5 +1,5 @@\n 1\n-2\n+two\n 3\n 4\n 5\n"
                      "@@ -12,5 +12,5 @@\n 12\n 13\n 14\n-15\n+fifteen\n 16\n");
    QTest::newRow("changes six kept lines apart: one hunk")
        << QByteArray("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n")
        << QByteArray("1\n2\nthree\n4\n5\n6\n7\n8\n9\nten\n11\n")
        << QByteArray("@@ -1,11 +1,11 @@\n 1\n 2\n-3\n+three\n 4\n 5\n 6\n 7\n 8\n 9\n-10\n+ten\n"
                      " 11\n");
    QTest::newRow("changes seven kept lines apart: two hunks, three lines of context each")
        << QByteArray("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n")
        << QByteArray("1\n2\nthree\n4\n5\n6\n7\n8\n9\n10\nEleven\n12\n")
        << QByteArray("@@ -1,6 +1,6 @@\n 1\n 2\n-3\n+three\n 4\n 5\n 6\n"
                      "@@ -8,5 +8,5 @@\n 8\n 9\n 10\n-11\n+Eleven\n 12\n");
    QTest::newRow("a change and an addition at the end five lines apart: one hunk")
        << QByteArray("a\nb\nc\nd\ne\nf\ng\nh\n") << QByteArray("a\nb\nC\nd\ne\nf\ng\nh\ni\n")
        << QByteArray("@@ -1,8 +1,9 @@\n a\n b\n-c\n+C\n d\n e\n f\n g\n h\n+i\n");
    QTest::newRow("additions at the end") << QByteArray("a\nb\n") << QByteArray("a\nb\nc\nd\n")
                                          << QByteArray("@@ -1,2 +1,4 @@\n a\n b\n+c\n+d\n");
    QTest::newRow("removals at the end") << QByteArray("a\nb\nc\nd\n") << QByteArray("a\nb\n")
                                         << QByteArray("@@ -1,4 +1,2 @@\n a\n b\n-c\n-d\n");
    // With no old line to start at, the old range is written as 0,0.
    QTest::newRow("empty before") << QByteArray() << QByteArray("x\ny\n")
                                  << QByteArray("@@ -0,0 +1,2 @@\n+x\n+y\n");
    QTest::newRow("identical") << QByteArray("same\nplan\n") << QByteArray("same\nplan\n")
                               << QByteArray();
    // The missing line end after the last line does not count as a change either.
    QTest::newRow("CR LF against LF is no change")
        << QByteArray("one\r\ntwo\r\n") << QByteArray("one\ntwo") << QByteArray();
    QTest::newRow("CR LF lines: the line ends do not reach the diff")
        << QByteArray("one\r\ntwo\r\n") << QByteArray("one\r\n2\r\n")
        << QByteArray("@@ -1,2 +1,2 @@\n one\n-two\n+2\n");
    QTest::newRow("invalid UTF-8 and controls kept as bytes")
        << QByteArray("ok\n\xff\xfe bad\n") << QByteArray("ok\n\xc3\x28 \x1b[2J\n")
        << QByteArray("@@ -1,2 +1,2 @@\n ok\n-\xff\xfe bad\n+\xc3\x28 \x1b[2J\n");
    // The lengths are given because the constructor would otherwise stop at the first NUL. The
    // diff is 22 bytes: 12 of header and 5 for each changed line. A range of one line is written
    // without its count.
    QTest::newRow("NUL bytes inside a line") << QByteArray("a\0b\n", 4) << QByteArray("a\0c\n", 4)
                                             << QByteArray("@@ -1 +1 @@\n-a\0b\n+a\0c\n", 22);
}

void TestPlanDiff::unifiedDiff()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(QByteArray, diff);
    QCOMPARE(UnifiedPlanDiff(before, after), diff);
    QCOMPARE(SamePlanLines(before, after), diff.isEmpty());
}

namespace {

QByteArray numberedLines(const char *prefix, int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += prefix + QByteArray::number(i) + '\n';
    return text;
}

} // namespace

// Large versions: what is left between their common start and end is
// searched for lines in common only within the bound, and beyond it given
// as replaced; either way the hunks are a diff of the whole.
void TestPlanDiff::workIsBounded_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<qsizetype>("removed");
    QTest::addColumn<qsizetype>("added");

    const QByteArray common = numberedLines("same ", 50000);
    QTest::newRow("one change in a long plan is found, not replaced")
        << common + "old\n" + common << common + "new\n" + common << false << qsizetype(1)
        << qsizetype(1);
    QTest::newRow("no line in common beyond the bound: replaced")
        << numberedLines("a", 5000) << numberedLines("b", 5000) << true << qsizetype(5000)
        << qsizetype(5000);
    // Cutting the three bytes of the line x0 and appending them moves the first line to the end.
    // The versions then share no first or last line to trim, and all 4001 lines count as replaced.
    QTest::newRow("the same lines in another order beyond the bound: replaced")
        << numberedLines("x", 4001) << numberedLines("x", 4001).sliced(3) + "x0\n"
        << true << qsizetype(4001) << qsizetype(4001);
    QTest::newRow("within the bound: the shortest script")
        << numberedLines("x", 3000) << numberedLines("x", 3000).sliced(3) + "x0\n"
        << false << qsizetype(1) << qsizetype(1);
}

void TestPlanDiff::workIsBounded()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(bool, replaced);
    QFETCH(qsizetype, removed);
    QFETCH(qsizetype, added);
    const PlanDiff diff = DiffPlanVersions(before, after);
    QCOMPARE(diff.replaced, replaced);
    QCOMPARE(diff.removedLines, removed);
    QCOMPARE(diff.addedLines, added);
    // The hunks, applied to the old lines, give the new ones.
    QList<QByteArray> lines = before.split('\n');
    // The text ends with a line end, so split leaves an empty last piece that is no line.
    lines.removeLast();
    QList<QByteArray> result;
    qsizetype at = 0; // the next old line not yet taken
    for (const QByteArray &line : diff.hunks.split('\n')) {
        if (line.startsWith("@@ -")) {
            const qsizetype start = line.mid(4, line.indexOf(',') - 4).toLongLong();
            while (at < start - 1)
                result.append(lines[at++]);
        } else if (line.startsWith('-')) {
            QCOMPARE(lines[at], line.sliced(1));
            ++at;
        } else if (line.startsWith('+')) {
            result.append(line.sliced(1));
        } else if (line.startsWith(' ')) {
            QCOMPARE(lines[at], line.sliced(1));
            result.append(lines[at++]);
        }
    }
    while (at < lines.size())
        result.append(lines[at++]);
    QCOMPARE(result.join('\n') + '\n', after);
}

void TestPlanDiff::headerNamesBothVersions()
{
    // Times are written in local time with its offset, as diff -u writes them.
    qputenv("TZ", "UTC");
    // The C library takes up the changed TZ here. The times below are one hour east of UTC, so
    // 10:00 comes out as 09:00 and 09:30:05 as 08:30:05.
    tzset();
    const QDateTime before(QDate(2026, 3, 1), QTime(10, 0), QTimeZone(3600));
    const QDateTime after(QDate(2026, 3, 2), QTime(9, 30, 5), QTimeZone(3600));
    // A line end in the name never starts a header line of its own.
    QCOMPARE(UnifiedDiffHeader("ann@example.org\n+++ x", before, after),
        QByteArray("--- ann@example.org +++ x\t2026-03-01 09:00:00.000 +0000\n"
                   "+++ ann@example.org +++ x\t2026-03-02 08:30:05.000 +0000\n"));
}

QTEST_GUILESS_MAIN(TestPlanDiff)
#include "tst_plandiff.moc"
