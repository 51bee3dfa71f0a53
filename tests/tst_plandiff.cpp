/*
 * Checks UnifiedPlanDiff and SamePlanLines against one table of before/after texts. Qt Test calls
 * unifiedDiff_data() first to fill the table, then runs unifiedDiff() once per row, so a new case
 * needs only a new row. Expected diffs are compared byte for byte.
 */
#include "watch/PlanDiff.h"

#include <QTest>

// The diff's output against GNU diff -u for the same lines (its hunks, without
// the two file header lines).
class TestPlanDiff : public QObject
{
    Q_OBJECT

private slots:
    void unifiedDiff_data();
    void unifiedDiff();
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
    QTest::newRow("empty before") << QByteArray() << QByteArray("x\ny\n")
                                  << QByteArray("@@ -0,0 +1,2 @@\n+x\n+y\n");
    QTest::newRow("identical") << QByteArray("same\nplan\n") << QByteArray("same\nplan\n")
                               << QByteArray();
    // The second text also lacks a final line end, and that must not show as a change either.
    QTest::newRow("CR LF against LF is no change")
        << QByteArray("one\r\ntwo\r\n") << QByteArray("one\ntwo") << QByteArray();
    QTest::newRow("CR LF lines: the line ends do not reach the diff")
        << QByteArray("one\r\ntwo\r\n") << QByteArray("one\r\n2\r\n")
        << QByteArray("@@ -1,2 +1,2 @@\n one\n-two\n+2\n");
    QTest::newRow("invalid UTF-8 and controls kept as bytes")
        << QByteArray("ok\n\xff\xfe bad\n") << QByteArray("ok\n\xc3\x28 \x1b[2J\n")
        << QByteArray("@@ -1,2 +1,2 @@\n ok\n-\xff\xfe bad\n+\xc3\x28 \x1b[2J\n");
    // The explicit sizes keep QByteArray from stopping at the first NUL; 22 is 12 header bytes
    // plus two lines of 5. A range of one line drops its ",1".
    QTest::newRow("NUL bytes inside a line") << QByteArray("a\0b\n", 4) << QByteArray("a\0c\n", 4)
                                             << QByteArray("@@ -1 +1 @@\n-a\0b\n+a\0c\n", 22);
}

void TestPlanDiff::unifiedDiff()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(QByteArray, diff);
    QCOMPARE(UnifiedPlanDiff(before, after), diff);
    // Both functions must agree: the CR LF against LF row differs in bytes, yet has to count as
    // the same lines.
    QCOMPARE(SamePlanLines(before, after), diff.isEmpty());
}

QTEST_GUILESS_MAIN(TestPlanDiff)
#include "tst_plandiff.moc"
