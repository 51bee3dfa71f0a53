// The plan editor's preview of Debian's finger against the real /usr/bin/finger:
// in a network namespace of the test's own, where port 79 is free, tolvane
// --serve sends each plan of a table and finger prints it; the preview's
// bytes must be finger's, byte for byte. Also the 80-column terminal's rows.
#include "tst_servesupport.h"

#include "plans/DebianFingerText.h"
#include "plans/TerminalScreen.h"

#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Checks two text conversions against fixed expectations. DebianFingerText is compared with the
// output of a real finger process, fed by a server that the test starts once and shares between
// rows through one plan file; TerminalScreen is compared with rows written out by hand.
// initTestCase must enter the namespace before it starts a child process, since children inherit
// it. When the real comparison cannot run it only records a reason, so the tests that need no
// network still run.
constexpr char FingerPath[] = "/usr/bin/finger";

// Tells by one blocking connect whether something listens on loopback. A failed socket() also
// gives false, because connect() then fails on the descriptor -1.
bool connectsToPort79()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(79);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected
        = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

} // namespace

class TestDebianFinger : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void previewIsWhatFingerPrints_data();
    void previewIsWhatFingerPrints();
    void splitBlocksGiveTheSame();
    void terminalWrapsAt80Columns_data();
    void terminalWrapsAt80Columns();

private:
    ServeRoot m_root;
    QProcess m_server;
    // Empty means that the comparison runs.
    QString m_skip; // why the comparison with the real finger cannot run
};

void TestDebianFinger::initTestCase()
{
    QVERIFY(m_root.isValid());
    if (!QFile::exists(QString::fromLatin1(FingerPath))) {
        // Recorded instead of calling QSKIP here, which would skip every test of the class.
        m_skip = QStringLiteral("no /usr/bin/finger (Debian package finger)");
        return;
    }
    // Port 79 of a namespace of our own: no one else's server, and no root
    // server of the host, is asked.
    if (::unshare(CLONE_NEWNET) != 0) {
        m_skip = QStringLiteral("no network namespace (needs root)");
        return;
    }
    // The loopback interface of a new network namespace starts down; until it is up, neither the
    // probe nor finger can reach 127.0.0.1.
    QProcess ip;
    ip.start(QStringLiteral("ip"),
        {QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"),
            QStringLiteral("up")});
    QVERIFY(ip.waitForFinished(10000));
    QCOMPARE(ip.exitCode(), 0);
    QVERIFY(m_root.writeIni(79));
    m_root.prepare(m_server, m_root.environment());
    m_server.start(QStringLiteral(TOLVANE_BINARY), {QStringLiteral("--serve")});
    QVERIFY(m_server.waitForStarted(10000));
    // Waits up to 200 times 50 ms, about 10 seconds, since a started process need not be listening
    // yet. The check below connects once more and shows the server's error output if that fails.
    for (int attempt = 0; attempt < 200 && !connectsToPort79(); ++attempt)
        QTest::qWait(50);
    QVERIFY2(connectsToPort79(), m_server.readAllStandardError().constData());
}

void TestDebianFinger::cleanupTestCase()
{
    // Also runs after a skipped set-up, when no server was started. The last wait collects a
    // process that had to be killed.
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        if (!m_server.waitForFinished(10000))
            m_server.kill();
        m_server.waitForFinished();
    }
}

void TestDebianFinger::previewIsWhatFingerPrints_data()
{
    QTest::addColumn<QByteArray>("plan");
    QTest::newRow("UTF-8") << QByteArray("caf\xc3\xa9 \xe2\x9c\x93 \xe2\x80\xae rtl\r\n");
    QTest::newRow("Latin-1") << QByteArray("caf\xe9, na\xefve, \xff\xa0\r\n");
    QTest::newRow("mixed") << QByteArray("caf\xc3\xa9 and caf\xe9\r\n");
    // QByteArrayLiteral takes its length from the literal; the plain constructor would stop at the
    // \x00.
    QTest::newRow("controls") << QByteArrayLiteral("a\x1b[2Jb\x07\x00\x7f\x9b\x8a\x8d\x89z\r\n");
    QTest::newRow("every byte") << [] {
        QByteArray bytes;
        for (int byte = 0; byte < 256; ++byte)
            bytes.append(char(byte));
        return bytes + "\r\n";
    }();
    QTest::newRow("tabs") << QByteArray("name\tplace\tx\r\n\t\tdeep\r\n");
    // The second line has no line end, so the end of the input is covered too.
    QTest::newRow("long lines") << QByteArray(300, 'x') + "\r\n" + QByteArray(100, 'y');
    QTest::newRow("line ends") << QByteArray("a\nb\r\nc\r\r\nd\re\n\rf\r");
    QTest::newRow("empty") << QByteArray();
}

void TestDebianFinger::previewIsWhatFingerPrints()
{
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
    QFETCH(QByteArray, plan);
    // Each row overwrites the same plan. The file is closed before finger starts, so that no bytes
    // are still in QFile's buffer when the server is asked.
    QFile file(m_root.filePath(QStringLiteral("plans/ann.pln")));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(plan), plan.size());
    file.close();
    QProcess finger;
    finger.start(QString::fromLatin1(FingerPath), {QStringLiteral("ann@127.0.0.1")});
    QVERIFY(finger.waitForFinished(20000));
    QCOMPARE(finger.exitCode(), 0);
    const QByteArray printed = finger.readAllStandardOutput();
    QCOMPARE(DebianFingerText().feed(plan), printed);
}

void TestDebianFinger::splitBlocksGiveTheSame()
{
    const QByteArray plan("a\r\nb\r\r\nc\x8d\nd");
    const QByteArray whole = DebianFingerText().feed(plan);
    // Both ends are included, so either block may be empty. Cut 2 parts "a\r" from "\n", and cut 9
    // parts \x8d from its line feed: what feed() must remember has to outlive the call. A new
    // object for each cut keeps state from leaking between cuts.
    for (qsizetype cut = 0; cut <= plan.size(); ++cut) {
        DebianFingerText finger;
        QByteArray out = finger.feed(plan.first(cut));
        out += finger.feed(plan.sliced(cut));
        QCOMPARE(out, whole);
    }
}

void TestDebianFinger::terminalWrapsAt80Columns_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QList<bool>>("wrapped");
    QTest::addColumn<QList<int>>("firstRows");
    const QString eighty(80, u'x');
    QTest::newRow("80 fit") << eighty << QStringList {eighty} << QList<bool> {false}
                            << QList<int> {0};
    // wrapped marks a row that goes on in the next one; firstRows gives the row where each line of
    // text starts. The first line fills rows 0 and 1, so "z" starts at row 2.
    QTest::newRow("81 wrap") << eighty + u'y' + u'\n' + u'z'
                             << QStringList {eighty, QStringLiteral("y"), QStringLiteral("z")}
                             << QList<bool> {true, false, false} << QList<int> {0, 2};
    // Stops are 8 columns apart: after "a" the tab fills columns 1 to 7, and from column 8 it goes
    // on to 16.
    QTest::newRow("tab stops") << QStringLiteral("a\tb\n12345678\tc")
                               << QStringList {QStringLiteral("a       b"),
                                      QStringLiteral("12345678        c")}
                               << QList<bool> {false, false} << QList<int> {0, 1};
    // From column 75 the next stop would be 80, outside the row. The tab ends at the last column,
    // 79, after 4 blanks, and "y" still fits there without wrapping.
    QTest::newRow("a tab stops at the margin")
        << QString(75, u'x') + u'\t' + u'y'
        << QStringList {QString(79, u'x').replace(75, 4, QStringLiteral("    ")) + u'y'}
        << QList<bool> {false} << QList<int> {0};
}

void TestDebianFinger::terminalWrapsAt80Columns()
{
    QFETCH(QString, text);
    QFETCH(QStringList, rows);
    QFETCH(QList<bool>, wrapped);
    QFETCH(QList<int>, firstRows);
    const TerminalScreen screen = TerminalScreen::draw(text);
    QCOMPARE(screen.rows, rows);
    QCOMPARE(screen.wrapped, wrapped);
    QCOMPARE(screen.firstRowOfLine, firstRows);
}

QTEST_GUILESS_MAIN(TestDebianFinger)
#include "tst_debianfinger.moc"
