/*
 * Checks the 255-byte limit of ShortText and its display form. Building from longer data and
 * appending with += both keep the front bytes and drop the rest without an error. Display text is
 * read as UTF-8, or as Latin-1 when the bytes are not valid UTF-8.
 */
#include "platform/ShortText.h"

#include <QTest>

class TestShortText : public QObject
{
    Q_OBJECT

private slots:
    void keepsFirst255Bytes_data();
    void keepsFirst255Bytes();
    void appendStopsAtLimit();
    void displayDecodesUtf8ElseLatin1_data();
    void displayDecodesUtf8ElseLatin1();
};

void TestShortText::keepsFirst255Bytes_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("expected");
    QTest::newRow("empty") << 0 << 0;
    QTest::newRow("254") << 254 << 254;
    QTest::newRow("255") << 255 << 255;
    QTest::newRow("256") << 256 << 255;
    QTest::newRow("300") << 300 << 255;
}

void TestShortText::keepsFirst255Bytes()
{
    QFETCH(int, length);
    QFETCH(int, expected);
    QByteArray bytes;
    for (int i = 0; i < length; ++i)
        bytes.append(char('a' + i % 26));
    const ShortText text(bytes);
    // The letters cycle, so keeping the wrong end shows: of 300 bytes the first 255 start with
    // 'a', the last 255 with 't' (45 % 26 is 19).
    QCOMPARE(text.size(), expected);
    QCOMPARE(text.bytes(), bytes.left(expected));
}

void TestShortText::appendStopsAtLimit()
{
    ShortText text(QByteArray(250, 'x'));
    // Five of the ten digits fit after 250 bytes, so the text ends in "01234"; the later 'z' finds
    // it full.
    text += "0123456789";
    QCOMPARE(text.size(), 255);
    QCOMPARE(text.bytes().right(5), QByteArray("01234"));
    text += 'z';
    QCOMPARE(text.size(), 255);
}

void TestShortText::displayDecodesUtf8ElseLatin1_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("ascii") << QByteArray("ann") << QStringLiteral("ann");
    QTest::newRow("utf8") << QByteArray("J\xc3\xb6rg") << QStringLiteral("J\u00f6rg");
    QTest::newRow("latin1") << QByteArray("J\xf6rg") << QStringLiteral("J\u00f6rg");
    // The explicit length 3 is needed: without it QByteArray would stop at the NUL.
    QTest::newRow("nul kept") << QByteArray("a\0b", 3)
                              << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b"));
}

void TestShortText::displayDecodesUtf8ElseLatin1()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QCOMPARE(ShortText(bytes).toDisplayString(), shown);
}

QTEST_GUILESS_MAIN(TestShortText)
#include "tst_shorttext.moc"
