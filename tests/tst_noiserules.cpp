/*
 * Runs tables of rule lists through NoiseRules::fromPatterns(), which gives either a set of rules
 * or nothing and a message in error. An accepted set then compares two versions of a plan with
 * sameLines(), where lines that match a rule must not count. A refused list has to name its
 * reason, so each of those rows carries a fragment of the expected message.
 */
#include "watch/NoiseRules.h"

#include <QTest>

// What counts as a change once a plan has noise rules, and which rules a
// plan takes.
class TestNoiseRules : public QObject
{
    Q_OBJECT

private slots:
    void sameLines_data();
    void sameLines();
    void refusedRules_data();
    void refusedRules();
};

void TestNoiseRules::sameLines_data()
{
    QTest::addColumn<QStringList>("rules");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<bool>("same");
    const QStringList updated {QStringLiteral("^Updated: \\d\\d:\\d\\d$")};
    QTest::newRow("no rules: any changed line")
        << QStringList() << QByteArray("a\nUpdated: 10:00\n") << QByteArray("a\nUpdated: 11:00\n")
        << false;
    // The second version ends its line in CR LF, and the rule's closing $ must match there all the
    // same.
    QTest::newRow("only an ignored line changed") << updated << QByteArray("a\nUpdated: 10:00\n")
                                                  << QByteArray("a\nUpdated: 11:00\r\n") << true;
    // The versions have one line and two, so ignored lines have to be left out before the rest is
    // compared; pairing lines by position would report a change.
    QTest::newRow("an ignored line came or went")
        << updated << QByteArray("a\n") << QByteArray("Updated: 11:00\na\n") << true;
    QTest::newRow("another line changed beside it") << updated << QByteArray("a\nUpdated: 10:00\n")
                                                    << QByteArray("b\nUpdated: 11:00\n") << false;
    QTest::newRow("a rule matches anywhere in the line")
        << QStringList {QStringLiteral("visitors")} << QByteArray("12 visitors\n")
        << QByteArray("13 visitors so far\n") << true;
    QTest::newRow("the second of two rules")
        << QStringList {QStringLiteral("^x"), QStringLiteral("count=")} << QByteArray("count=1\n")
        << QByteArray("count=2\n") << true;
    QTest::newRow("a line that is no UTF-8 is matched all the same")
        << updated << QByteArray("\xff\nUpdated: 10:00\n") << QByteArray("\xff\nUpdated: 12:00\n")
        << true;
    // The 5000 bytes in front put "end" beyond the part that is matched. The rule therefore does
    // not apply, and the 1 against the 2 counts as a change.
    QTest::newRow("only the first bytes of a long line are matched")
        << QStringList {QStringLiteral("end$")} << QByteArray(5000, 'x') + "1 end\n"
        << QByteArray(5000, 'x') + "2 end\n"
        << false;
}

void TestNoiseRules::sameLines()
{
    QFETCH(QStringList, rules);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(bool, same);
    QString error;
    const std::optional<NoiseRules> noise = NoiseRules::fromPatterns(rules, error);
    QVERIFY2(noise, qPrintable(error));
    QCOMPARE(noise->sameLines(before, after), same);
    // The answer may not depend on which version is older. The swap also turns the line that came
    // into one that went.
    QCOMPARE(noise->sameLines(after, before), same);
}

void TestNoiseRules::refusedRules_data()
{
    QTest::addColumn<QStringList>("rules");
    QTest::addColumn<QString>("message");
    QTest::newRow("not a regular expression")
        << QStringList {QStringLiteral("(unclosed")} << "is not a regular expression";
    QTest::newRow("an empty rule would ignore everything") << QStringList {QString()} << "empty";
    // One character over the limit, taken from the constant so that the row follows a change of
    // it.
    QTest::newRow("too long") << QStringList {QString(NoiseRules::MaxPatternLength + 1, u'a')}
                              << "is longer than";
    QStringList many;
    // The loop includes MaxRules itself and so makes one rule too many: a limit of 3 would give r0
    // to r3, four rules. Each is valid alone, which leaves the count as the reason to refuse.
    for (int i = 0; i <= NoiseRules::MaxRules; ++i)
        many << QStringLiteral("r%1").arg(i);
    QTest::newRow("too many") << many << "at most";
}

void TestNoiseRules::refusedRules()
{
    QFETCH(QStringList, rules);
    QFETCH(QString, message);
    QString error;
    QVERIFY(!NoiseRules::fromPatterns(rules, error));
    QVERIFY2(error.contains(message), qPrintable(error));
}

QTEST_GUILESS_MAIN(TestNoiseRules)
#include "tst_noiserules.moc"
