// tolvane --serve as a process: it serves the settings file's directory on its
// port, stops cleanly on SIGTERM and SIGINT, and fails when it cannot listen.
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

class TestServe : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void servesUntilSignal_data();
    void servesUntilSignal();
    void portInUseFails();
    void secondInstanceAndRotationKeepTheLog();

private:
    // Writes tolvane.ini into the working directory, where it is found first.
    void writeIni(uint16_t port);
    void startServe(QProcess &process);
    static uint16_t freePort();
    static QByteArray fingerJoe(uint16_t port);
    QByteArray readLog(const QString &name = QStringLiteral("tolvane.log")) const;

    std::unique_ptr<QTemporaryDir> m_root;
};

void TestServe::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    QVERIFY(QDir(m_root->path()).mkdir(QStringLiteral("plans")));
    QFile plan(m_root->filePath(QStringLiteral("plans/joe.pln")));
    QVERIFY(plan.open(QIODevice::WriteOnly));
    plan.write("Joe is away.\r\n");
}

void TestServe::writeIni(uint16_t port)
{
    QFile ini(m_root->filePath(QStringLiteral("tolvane.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write(
        "[parameters]\nserverpath=" + QFile::encodeName(m_root->filePath(QStringLiteral("plans")))
        + "\nfingerserver=0\nserverport=" + QByteArray::number(port) + '\n');
}

void TestServe::startServe(QProcess &process)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_root->filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CONFIG_DIRS"), m_root->filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_root->filePath(QStringLiteral("data")));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(m_root->path());
    process.start(QStringLiteral(TOLVANE_BINARY), {QStringLiteral("--serve")});
}

uint16_t TestServe::freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

QByteArray TestServe::fingerJoe(uint16_t port)
{
    QTcpSocket client;
    client.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!client.waitForConnected(5000))
        return "<no connection>";
    client.write("joe\r\n");
    QByteArray reply;
    while (client.state() == QAbstractSocket::ConnectedState && client.waitForReadyRead(5000))
        reply += client.readAll();
    return reply + client.readAll();
}

QByteArray TestServe::readLog(const QString &name) const
{
    QFile log(m_root->filePath(QStringLiteral("plans/") + name));
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray("<unreadable>");
}

void TestServe::servesUntilSignal_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TestServe::servesUntilSignal()
{
    QFETCH(int, signal);
    const uint16_t port = freePort();
    QVERIFY(port != 0);
    writeIni(port);
    QProcess serve;
    startServe(serve);
    QByteArray messages;
    connect(&serve, &QProcess::readyReadStandardError, &serve,
        [&] { messages += serve.readAllStandardError(); });
    QVERIFY(serve.waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(messages.contains("Serving Finger on port"), 10000);

    QTcpSocket client;
    client.connectToHost(QStringLiteral("127.0.0.1"), port);
    QVERIFY(client.waitForConnected(5000));
    client.write("joe\r\n");
    QByteArray reply;
    while (client.state() == QAbstractSocket::ConnectedState && client.waitForReadyRead(5000))
        reply += client.readAll();
    reply += client.readAll();
    QCOMPARE(reply, QByteArray("Joe is away.\r\n"));

    ::kill(pid_t(serve.processId()), signal);
    QVERIFY(serve.waitForFinished(10000));
    QCOMPARE(serve.exitStatus(), QProcess::NormalExit);
    QCOMPARE(serve.exitCode(), 0);

    QFile log(m_root->filePath(QStringLiteral("plans/tolvane.log")));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray lines = log.readAll();
    QVERIFY2(lines.endsWith(". Looking at joe.\r\n"), lines.constData());
    QCOMPARE(lines.count('\n'), 1);
}

void TestServe::portInUseFails()
{
    QTcpServer other;
    QVERIFY(other.listen(QHostAddress::LocalHost, 0));
    writeIni(other.serverPort());
    QProcess serve;
    startServe(serve);
    QVERIFY(serve.waitForFinished(10000));
    QCOMPARE(serve.exitStatus(), QProcess::NormalExit);
    QVERIFY(serve.exitCode() != 0);
    QVERIFY(serve.readAllStandardError().contains("Bind failed. Server is down."));
}

// A second server on the same directory (which cannot listen) leaves the
// first one's log alone; SIGHUP after the log was moved away starts a new one.
void TestServe::secondInstanceAndRotationKeepTheLog()
{
    const uint16_t port = freePort();
    QVERIFY(port != 0);
    writeIni(port);
    QProcess first;
    startServe(first);
    QByteArray messages;
    connect(&first, &QProcess::readyReadStandardError, &first,
        [&] { messages += first.readAllStandardError(); });
    QTRY_VERIFY_WITH_TIMEOUT(messages.contains("Serving Finger on port"), 10000);
    QCOMPARE(fingerJoe(port), QByteArray("Joe is away.\r\n"));
    const QByteArray firstLine = readLog();
    QCOMPARE(firstLine.count('\n'), 1);

    QProcess second;
    startServe(second);
    QVERIFY(second.waitForFinished(10000));
    QVERIFY(second.exitCode() != 0);
    const QByteArray secondMessages = second.readAllStandardError();
    QVERIFY2(secondMessages.contains("running without a log"), secondMessages.constData());
    QCOMPARE(readLog(), firstLine);

    const QString logPath = m_root->filePath(QStringLiteral("plans/tolvane.log"));
    QVERIFY(QFile::rename(logPath, logPath + QStringLiteral(".1")));
    ::kill(pid_t(first.processId()), SIGHUP);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(logPath), 5000);
    QCOMPARE(fingerJoe(port), QByteArray("Joe is away.\r\n"));
    QCOMPARE(readLog().count('\n'), 1);
    QCOMPARE(readLog(QStringLiteral("tolvane.log.1")), firstLine);

    ::kill(pid_t(first.processId()), SIGTERM);
    QVERIFY(first.waitForFinished(10000));
    QCOMPARE(first.exitCode(), 0);
    QVERIFY2(!messages.contains("log file"), messages.constData());
}

QTEST_GUILESS_MAIN(TestServe)
#include "tst_serve.moc"
