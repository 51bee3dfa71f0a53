#include "server/ConnectionLog.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QDateTime Afternoon(QDate(2024, 3, 9), QTime(14, 5, 7, 250));

QByteArray stamp(const QDateTime &when, bool withTime)
{
    const QLocale locale = QLocale::system();
    QString text = locale.toString(when.date(), QLocale::ShortFormat);
    if (withTime)
        text += QLatin1Char(' ') + locale.toString(when.time(), QLocale::LongFormat);
    return text.toUtf8();
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

class TestConnectionLog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void lineFormat_data();
    void lineFormat();
    void timeLeftOutJustAfterMidnight_data();
    void timeLeftOutJustAfterMidnight();
    void eachLineIsOnDiskAtOnce();
    void openEmptiesEarlierLog();
    void unwritableLogDropsLines();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

void TestConnectionLog::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_path = m_dir->filePath(QStringLiteral("tolvane.log"));
}

void TestConnectionLog::lineFormat_data()
{
    QTest::addColumn<QByteArray>("peer");
    QTest::addColumn<QByteArray>("plan");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray when = stamp(Afternoon, true);
    QTest::newRow("known host") << QByteArray("client.example.org") << QByteArray("joe")
                                << "Connection from client.example.org. Date and time: " + when
            + ". Looking at joe.";
    QTest::newRow("unknown host, empty query")
        << QByteArray() << QByteArray("defaults")
        << "Connection from . Date and time: " + when + ". Looking at defaults.";
    QTest::newRow("empty name") << QByteArray("h") << QByteArray()
                                << "Connection from h. Date and time: " + when + ". Looking at .";
    QTest::newRow("forged line in name")
        << QByteArray("h") << QByteArray("x.\r\nConnection from evil")
        << "Connection from h. Date and time: " + when
            + ". Looking at x.\\x0d\\x0aConnection from evil.";
    QTest::newRow("hostile peer name")
        << QByteArray("a\nb\x1b[2J\x7f", 8) << QByteArray("joe")
        << "Connection from a\\x0ab\\x1b[2J\\x7f. Date and time: " + when + ". Looking at joe.";
    QTest::newRow("nul and backslash")
        << QByteArray("h") << QByteArray("a\\x0a\0b", 7)
        << "Connection from h. Date and time: " + when + ". Looking at a\\\\x0a\\x00b.";
    QTest::newRow("format directives literal")
        << QByteArray("%s%n%d") << QByteArray("%1%2")
        << "Connection from %s%n%d. Date and time: " + when + ". Looking at %1%2.";
    QTest::newRow("utf-8 kept") << QByteArray("h") << QByteArray("j\xc3\xb6rg")
                                << "Connection from h. Date and time: " + when
            + ". Looking at j\xc3\xb6rg.";
    const QByteArray longName(253, 'n');
    QTest::newRow("cut at 255") << QByteArray("h") << longName
                                << ("Connection from h. Date and time: " + when + ". Looking at "
                                       + longName + ".")
                                       .left(255);
    QTest::newRow("escapes cut at 255")
        << QByteArray("h") << QByteArray(200, '\t')
        << ("Connection from h. Date and time: " + when + ". Looking at "
               + QByteArray("\\x09").repeated(200))
               .left(255);
}

void TestConnectionLog::lineFormat()
{
    QFETCH(QByteArray, peer);
    QFETCH(QByteArray, plan);
    QFETCH(QByteArray, expected);
    ConnectionLog log([] { return Afternoon; });
    QVERIFY(log.open(ShortText::fromString(m_path)));
    log.writeRequestLine(ShortText(peer), ShortText(plan));
    QCOMPARE(readAll(m_path), expected + "\r\n");
}

void TestConnectionLog::timeLeftOutJustAfterMidnight_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<bool>("withTime");
    QTest::newRow("midnight") << QTime(0, 0, 0, 0) << false;
    QTest::newRow("999 ms past") << QTime(0, 0, 0, 999) << false;
    QTest::newRow("one second past") << QTime(0, 0, 1, 0) << true;
    QTest::newRow("just before midnight") << QTime(23, 59, 59, 999) << true;
}

void TestConnectionLog::timeLeftOutJustAfterMidnight()
{
    QFETCH(QTime, time);
    QFETCH(bool, withTime);
    const QDateTime when(QDate(2024, 12, 31), time);
    QCOMPARE(ConnectionLog::dateAndTime(when), stamp(when, withTime));
    const QByteArray date = stamp(when, false);
    QVERIFY(ConnectionLog::dateAndTime(when).startsWith(date));
    QCOMPARE(ConnectionLog::dateAndTime(when) != date, withTime);
}

void TestConnectionLog::eachLineIsOnDiskAtOnce()
{
    ConnectionLog log([] { return Afternoon; });
    QVERIFY(log.open(ShortText::fromString(m_path)));
    QVERIFY(log.isOpen());
    const QByteArray first = ConnectionLog::requestLine("a", "joe", Afternoon).bytes() + "\r\n";
    const QByteArray second = ConnectionLog::requestLine("b", "ann", Afternoon).bytes() + "\r\n";
    log.writeRequestLine("a", "joe");
    QCOMPARE(readAll(m_path), first);
    log.writeRequestLine("b", "ann");
    QCOMPARE(readAll(m_path), first + second);
    log.close();
    QVERIFY(!log.isOpen());
    log.writeRequestLine("c", "lost");
    QCOMPARE(readAll(m_path), first + second);
}

void TestConnectionLog::openEmptiesEarlierLog()
{
    {
        ConnectionLog log;
        QVERIFY(log.open(ShortText::fromString(m_path)));
        log.writeRequestLine("a", "joe");
    }
    QVERIFY(!readAll(m_path).isEmpty());
    ConnectionLog second;
    QVERIFY(second.open(ShortText::fromString(m_path)));
    QCOMPARE(readAll(m_path), QByteArray());
}

void TestConnectionLog::unwritableLogDropsLines()
{
    ConnectionLog log;
    QVERIFY(!log.open(ShortText::fromString(m_dir->filePath(QStringLiteral("no/such/dir.log")))));
    QVERIFY(!log.isOpen());
    log.writeRequestLine("a", "joe");
    QVERIFY(!log.open(ShortText(QByteArray("tolvane.log\0x", 13))));
    QVERIFY(!log.open(ShortText()));
    if (QFile::exists(QStringLiteral("/dev/full"))) {
        // Every write fails as on a full disk: the line is lost, nothing breaks.
        QVERIFY(log.open("/dev/full"));
        log.writeRequestLine("a", "joe");
        log.writeRequestLine("b", "ann");
        log.close();
    }
}

QTEST_GUILESS_MAIN(TestConnectionLog)
#include "tst_connectionlog.moc"
