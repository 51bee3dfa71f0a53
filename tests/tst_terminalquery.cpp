#include "client/TerminalQuery.h"
#include "tst_fingerserver.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

class TestTerminalQuery : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void filterShowsControlsVisibly_data();
    void filterShowsControlsVisibly();
    void filterAcrossBlocks();
    void exitStatus_data();
    void exitStatus();
    void settingsTimeOutIsUsed();
    void ipv6AddressIsQueried_data();
    void ipv6AddressIsQueried();
    void rawOnTerminal_data();
    void rawOnTerminal();

private:
    // Runs the program and waits (serving the fixture meanwhile). With a
    // terminal, its standard output is that terminal (m_out then stays empty).
    bool run(const QStringList &arguments, int timeoutMs = 20000, int terminal = -1);

    std::unique_ptr<QTemporaryDir> m_dir;
    FingerFixture *m_server = nullptr;
    int m_status = -1;
    QByteArray m_out;
    QByteArray m_err;
};

void TestTerminalQuery::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_server = new FingerFixture;
    QVERIFY(m_server->listen());
}

void TestTerminalQuery::cleanup()
{
    delete m_server;
    m_server = nullptr;
    m_dir.reset();
}

bool TestTerminalQuery::run(const QStringList &arguments, int timeoutMs, int terminal)
{
    QProcess process;
    if (terminal >= 0)
        process.setChildProcessModifier([terminal] { ::dup2(terminal, STDOUT_FILENO); });
    process.setProgram(QStringLiteral(TOLVANE_BINARY));
    process.setArguments(arguments);
    // No settings file along the search path but the one a test writes.
    process.setWorkingDirectory(m_dir->path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir->filePath(QStringLiteral("c")));
    environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), m_dir->filePath(QStringLiteral("d")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_dir->filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("PATH"), m_dir->filePath(QStringLiteral("bin")));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process.setProcessEnvironment(environment);
    QSignalSpy finished(&process, &QProcess::finished);
    process.start();
    if (!process.waitForStarted(5000))
        return false;
    if (!finished.wait(timeoutMs)) {
        process.kill();
        process.waitForFinished(2000);
        return false;
    }
    m_status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    m_out = process.readAllStandardOutput();
    m_err = process.readAllStandardError();
    return true;
}

void TestTerminalQuery::filterShowsControlsVisibly_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("shown");
    QTest::newRow("plain text, tab and LF") << QByteArray("a\tb\n") << QByteArray("a\tb\n");
    QTest::newRow("CR LF becomes LF") << QByteArray("a\r\nb\r\n") << QByteArray("a\nb\n");
    QTest::newRow("lone CR") << QByteArray("a\rb") << QByteArray("a^Mb");
    QTest::newRow("escape sequence") << QByteArray("\x1b[2J") << QByteArray("^[[2J");
    QTest::newRow("NUL, bell, DEL") << QByteArray("\0\a\x7f", 3) << QByteArray("^@^G^?");
    QTest::newRow("raw C1 control") << QByteArray("a\x9b"
                                                  "2J")
                                    << QByteArray("a\\x9B2J");
    QTest::newRow("UTF-8 C1 control") << QByteArray("\xc2\x9b"
                                                    "2J")
                                      << QByteArray("\\x9B2J");
    QTest::newRow("UTF-8 text kept") << QByteArray("zo\xc3\xab \xc2\xa9 \xe2\x82\xac")
                                     << QByteArray("zo\xc3\xab \xc2\xa9 \xe2\x82\xac");
    QTest::newRow("continuation bytes of a 3-byte letter")
        << QByteArray("\xe2\x80\x94") << QByteArray("\xe2\x80\x94");
    QTest::newRow("Latin-1 text kept") << QByteArray("caf\xe9") << QByteArray("caf\xe9");
    QTest::newRow("CR at the end") << QByteArray("a\r") << QByteArray("a^M");
}

void TestTerminalQuery::filterShowsControlsVisibly()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, shown);
    TerminalFilter filter;
    QByteArray out = filter.feed(bytes);
    out += filter.finish();
    QCOMPARE(out, shown);
}

void TestTerminalQuery::filterAcrossBlocks()
{
    const QByteArray reply("one\r\ntwo\xc2\x9b\xc2\xa9\x1b\r\n");
    const QByteArray expected("one\ntwo\\x9B\xc2\xa9^[\n");
    for (qsizetype split = 0; split <= reply.size(); ++split) {
        TerminalFilter filter;
        QByteArray shown = filter.feed(reply.first(split));
        shown += filter.feed(reply.sliced(split));
        shown += filter.finish();
        QCOMPARE(shown, expected);
    }
}

void TestTerminalQuery::exitStatus_data()
{
    QTest::addColumn<QString>("address"); // PORT stands for the fixture's port
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("stdErr"); // a part of it
    const int reply = int(FingerFixture::Mode::Reply);
    const int silent = int(FingerFixture::Mode::Silent);
    QTest::newRow("server closes: 0") << QStringLiteral("finger://ann@127.0.0.1:PORT") << reply
                                      << QStringList() << 0 << QByteArray();
    QTest::newRow("finger address: 0") << QStringLiteral("finger://127.0.0.1:PORT/ann") << reply
                                       << QStringList() << 0 << QByteArray();
    QTest::newRow("silent server: 1")
        << QStringLiteral("finger://127.0.0.1:PORT/ann") << silent
        << QStringList {QStringLiteral("--timeout"), QStringLiteral("1")} << 1
        << QByteArray("Time out!");
    QTest::newRow("unresolvable host: 2")
        << QStringLiteral("ann@no-such-host.invalid") << reply << QStringList() << 2
        << QByteArray("finding address for host");
    QTest::newRow("refused: 2") << QStringLiteral("finger://127.0.0.1:1/ann") << reply
                                << QStringList() << 2 << QByteArray("Connection refused");
    QTest::newRow("no host: 2") << QStringLiteral("ann") << reply << QStringList() << 2
                                << QByteArray("No host given");
    QTest::newRow("line break in user: 2")
        << QStringLiteral("finger://127.0.0.1:PORT/a%0D%0Ab") << reply << QStringList() << 2
        << QByteArray("line break");
    QTest::newRow("bad time-out: 2")
        << QStringLiteral("finger://127.0.0.1:PORT/ann") << reply
        << QStringList {QStringLiteral("--timeout"), QStringLiteral("soon")} << 2
        << QByteArray("--timeout");
}

void TestTerminalQuery::exitStatus()
{
    QFETCH(QString, address);
    QFETCH(int, mode);
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QFETCH(QByteArray, stdErr);
    m_server->mode = FingerFixture::Mode(mode);
    // Every byte as sent, control characters too: standard output is a pipe here.
    m_server->reply = QByteArray("Login: ann\r\n\x1b[1mPlan:\x1b[0m\r\n\0end", 30);
    const QStringList arguments = options
        + QStringList {QStringLiteral("--query"),
            QString(address).replace(QStringLiteral("PORT"), QString::number(m_server->port()))};
    QVERIFY(run(arguments));
    QVERIFY2(m_err.contains(stdErr), m_err.constData());
    QCOMPARE(m_status, status);
    if (status == 0) {
        QCOMPARE(m_out, m_server->reply);
        QCOMPARE(m_server->requests, QList<QByteArray> {"ann\r\n"});
    }
}

void TestTerminalQuery::ipv6AddressIsQueried_data()
{
    QTest::addColumn<QString>("address"); // PORT stands for the fixture's port
    QTest::newRow("user in the path") << QStringLiteral("finger://[::1]:PORT/ann");
    QTest::newRow("user before the host") << QStringLiteral("finger://ann@[::1]:PORT");
}

void TestTerminalQuery::ipv6AddressIsQueried()
{
    QFETCH(QString, address);
    FingerFixture server6;
    if (!server6.listen(QHostAddress(QHostAddress::LocalHostIPv6)))
        QSKIP("this machine has no IPv6 loopback address");
    server6.reply = "Login: ann\r\n";
    QVERIFY(run({QStringLiteral("--query"),
        QString(address).replace(QStringLiteral("PORT"), QString::number(server6.port()))}));
    QVERIFY2(m_err.isEmpty(), m_err.constData());
    QCOMPARE(m_status, 0);
    QCOMPARE(m_out, server6.reply);
    QCOMPARE(server6.requests, QList<QByteArray> {"ann\r\n"});
}

void TestTerminalQuery::rawOnTerminal_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("shown");
    const QByteArray reply("Login: ann\r\n\x1b[1mPlan\x9b\r\n");
    QTest::newRow("filtered") << QStringList() << QByteArray("Login: ann\n^[[1mPlan\\x9B\n");
    QTest::newRow("--raw") << QStringList {QStringLiteral("--raw")} << reply;
}

void TestTerminalQuery::rawOnTerminal()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, shown);
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    QVERIFY(master >= 0);
    QVERIFY(grantpt(master) == 0 && unlockpt(master) == 0);
    const int terminal = ::open(ptsname(master), O_RDWR | O_NOCTTY);
    QVERIFY(terminal >= 0);
    // A raw terminal passes bytes as written (no LF to CR LF on the way).
    termios mode {};
    QVERIFY(tcgetattr(terminal, &mode) == 0);
    cfmakeraw(&mode);
    QVERIFY(tcsetattr(terminal, TCSANOW, &mode) == 0);
    m_server->reply = "Login: ann\r\n\x1b[1mPlan\x9b\r\n";
    const QString address = QStringLiteral("finger://127.0.0.1:%1/ann").arg(m_server->port());
    const bool ran
        = run(options + QStringList {QStringLiteral("--query"), address}, 20000, terminal);
    ::close(terminal);
    QByteArray out;
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    char buffer[256];
    for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
        out.append(buffer, n);
    ::close(master);
    QVERIFY(ran);
    QCOMPARE(m_status, 0);
    QCOMPARE(out, shown);
}

void TestTerminalQuery::settingsTimeOutIsUsed()
{
    QFile ini(m_dir->filePath(QStringLiteral("tolvane.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[parameters]\ntimeout=1\n");
    ini.close();
    m_server->mode = FingerFixture::Mode::Silent;
    const QString address = QStringLiteral("finger://127.0.0.1:%1/").arg(m_server->port());
    QVERIFY(run({QStringLiteral("--query"), address}));
    QCOMPARE(m_status, 1);
    QCOMPARE(m_server->requests, QList<QByteArray> {"\r\n"});
    // --timeout 0 turns the time-out off: the query ends when the server closes.
    QTimer::singleShot(1500, this, [this] { m_server->closeAll(); });
    QVERIFY(run(
        {QStringLiteral("--timeout"), QStringLiteral("0"), QStringLiteral("--query"), address}));
    QCOMPARE(m_status, 0);
}

QTEST_GUILESS_MAIN(TestTerminalQuery)
#include "tst_terminalquery.moc"
