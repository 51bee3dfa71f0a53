// tolvane --serve as a process: it serves the settings file's directory on its
// port, stops cleanly on SIGTERM and SIGINT, and fails when it cannot listen;
// careless start-ups (standard descriptors closed, a standard error that
// nobody reads) do not stop it.
#include "tst_faults_support.h"
#include "tst_servesupport.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <csignal>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

class TestServe : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void servesUntilSignal_data();
    void servesUntilSignal();
    void portInUseFails();
    void closedStandardDescriptors();
    void unreadStandardErrorSurvivesResets();
    void secondInstanceAndRotationKeepTheLog();
    void tellsTheServiceManager_data();
    void tellsTheServiceManager();
    void fencedOnceListening();

private:
    // Sends request once the server listens (refused connects are tried
    // again) and returns the whole answer.
    static QByteArray ask(uint16_t port, const QByteArray &request);
    void stopServe(QProcess &serve);
    QByteArray logText(const QString &name = QStringLiteral("tolvane.log")) const;
    void startServe(QProcess &process);
    static uint16_t freePort();

    std::unique_ptr<ServeRoot> m_root;
};

void TestServe::init()
{
    m_root = std::make_unique<ServeRoot>();
    QVERIFY(m_root->isValid());
}

void TestServe::startServe(QProcess &process)
{
    QProcessEnvironment env = m_root->environment();
    m_root->prepare(process, env);
    process.start(QStringLiteral(TOLVANE_BINARY), {QStringLiteral("--serve")});
}

uint16_t TestServe::freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

void TestServe::tellsTheServiceManager_data()
{
    QTest::addColumn<bool>("abstract");
    QTest::newRow("socket file") << false;
    QTest::newRow("abstract name") << true;
}

// A service manager of the test's own: a datagram socket named by NOTIFY_SOCKET.
void TestServe::tellsTheServiceManager()
{
    QFETCH(bool, abstract);
    const QByteArray name = abstract
        ? "@tolvane-notify-" + QByteArray::number(::getpid()) + '-'
            + QByteArray::number(QRandomGenerator::global()->generate())
        : QFile::encodeName(m_root->filePath(QStringLiteral("notify")));
    const int manager = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    QVERIFY(manager >= 0);
    const auto closeManager = qScopeGuard([manager] { ::close(manager); });
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    if (abstract)
        address.sun_path[0] = '\0';
    const socklen_t length
        = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(name.size()) + (abstract ? 0 : 1));
    QVERIFY(::bind(manager, reinterpret_cast<const sockaddr *>(&address), length) == 0);

    const uint16_t port = freePort();
    QVERIFY(port != 0);
    QVERIFY(m_root->writeIni(port));
    QProcess serve;
    QProcessEnvironment env = m_root->environment();
    env.insert(QStringLiteral("NOTIFY_SOCKET"), QString::fromLocal8Bit(name));
    m_root->prepare(serve, env);
    serve.start(QStringLiteral(TOLVANE_BINARY), {QStringLiteral("--serve")});
    QVERIFY(serve.waitForStarted(5000));
    QList<QByteArray> datagrams;
    const auto receive = [&] {
        char buffer[4096];
        ssize_t n;
        while ((n = ::recv(manager, buffer, sizeof buffer, 0)) > 0)
            datagrams.append(QByteArray(buffer, n));
        return datagrams;
    };
    QTRY_VERIFY_WITH_TIMEOUT(!receive().isEmpty(), 10000);
    QVERIFY2(datagrams.first().startsWith("READY=1\nSTATUS=0 of 5 slots busy, 0 answered, "
                                          "0 busy answers"),
        datagrams.first().constData());
    QCOMPARE(ask(port, "joe\r\n"), QByteArray("Joe is away.\r\n"));
    // The status follows the server, a second later at the most.
    QTRY_VERIFY_WITH_TIMEOUT(
        receive().last().startsWith("STATUS=0 of 5 slots busy, 1 answered"), 10000);
    stopServe(serve);
    QTRY_VERIFY_WITH_TIMEOUT(receive().last() == "STOPPING=1", 5000);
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
    QVERIFY(m_root->writeIni(port));
    QProcess serve;
    startServe(serve);
    QByteArray messages;
    connect(&serve, &QProcess::readyReadStandardError, &serve,
        [&] { messages += serve.readAllStandardError(); });
    QVERIFY(serve.waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(messages.contains("Serving Finger on port"), 10000);
    QCOMPARE(ask(port, "joe\r\n"), QByteArray("Joe is away.\r\n"));

    ::kill(pid_t(serve.processId()), signal);
    QVERIFY(serve.waitForFinished(10000));
    QCOMPARE(serve.exitStatus(), QProcess::NormalExit);
    QCOMPARE(serve.exitCode(), 0);

    const QByteArray lines = logText();
    QVERIFY2(lines.endsWith(". Looking at joe.\r\n"), lines.constData());
    QCOMPARE(lines.count('\n'), 1);
}

QByteArray TestServe::ask(uint16_t port, const QByteArray &request)
{
    QTcpSocket client;
    for (int attempt = 0; attempt < 100; ++attempt) {
        client.connectToHost(QStringLiteral("127.0.0.1"), port);
        if (client.waitForConnected(5000))
            break;
        client.abort();
        QTest::qWait(100);
    }
    if (client.state() != QAbstractSocket::ConnectedState)
        return QByteArray();
    client.write(request);
    QByteArray reply;
    while (client.state() == QAbstractSocket::ConnectedState && client.waitForReadyRead(5000))
        reply += client.readAll();
    return reply + client.readAll();
}

void TestServe::stopServe(QProcess &serve)
{
    QCOMPARE(serve.state(), QProcess::Running);
    ::kill(pid_t(serve.processId()), SIGTERM);
    QVERIFY(serve.waitForFinished(10000));
    QCOMPARE(serve.exitStatus(), QProcess::NormalExit);
    QCOMPARE(serve.exitCode(), 0);
}

QByteArray TestServe::logText(const QString &name) const
{
    QFile log(m_root->filePath(QStringLiteral("plans/") + name));
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

void TestServe::portInUseFails()
{
    QTcpServer other;
    QVERIFY(other.listen(QHostAddress::LocalHost, 0));
    QVERIFY(m_root->writeIni(other.serverPort()));
    QProcess serve;
    startServe(serve);
    QVERIFY(serve.waitForFinished(10000));
    QCOMPARE(serve.exitStatus(), QProcess::NormalExit);
    QVERIFY(serve.exitCode() != 0);
    const QByteArray messages = serve.readAllStandardError();
    QVERIFY2(messages.contains("Bind failed. Server is down."), messages.constData());
    QVERIFY2(messages.contains("(Address already in use)"), messages.constData());
}

// Started with 0, 1 and 2 closed, the server must not take them for its own
// descriptors: it serves, stops on its signal, and its log holds only its
// log line (no message landed in it).
void TestServe::closedStandardDescriptors()
{
    const uint16_t port = freePort();
    QVERIFY(port != 0);
    QVERIFY(m_root->writeIni(port));
    QProcess serve;
    serve.setChildProcessModifier([] {
        ::close(STDIN_FILENO);
        ::close(STDOUT_FILENO);
        ::close(STDERR_FILENO);
    });
    startServe(serve);
    QVERIFY(serve.waitForStarted(5000));
    QCOMPARE(ask(port, "joe\r\n"), QByteArray("Joe is away.\r\n"));
    stopServe(serve);
    const QByteArray lines = logText();
    QVERIFY2(lines.endsWith(". Looking at joe.\r\n"), lines.constData());
    QCOMPARE(lines.count('\n'), 1);
}

// tolvane --serve 2>&1 | head -n1: once the reader of standard error has
// gone, the messages that clients cause (a reset in the middle of a plan)
// must not end the server.
void TestServe::unreadStandardErrorSurvivesResets()
{
    const uint16_t port = freePort();
    QVERIFY(port != 0);
    QVERIFY(m_root->writeIni(port));
    QFile big(m_root->filePath(QStringLiteral("plans/big.pln")));
    QVERIFY(big.open(QIODevice::WriteOnly));
    QVERIFY(big.write(QByteArray(8 << 20, 'x')) == 8 << 20);
    big.close();

    int errors[2];
    QVERIFY(::pipe2(errors, O_CLOEXEC) == 0);
    const int writeEnd = errors[1];
    QProcess serve;
    serve.setChildProcessModifier([writeEnd] { ::dup2(writeEnd, STDERR_FILENO); });
    startServe(serve);
    const bool started = serve.waitForStarted(5000);
    ::close(writeEnd);
    QByteArray firstLine;
    for (int tries = 0; tries < 100 && !firstLine.contains('\n'); ++tries) {
        pollfd ready {errors[0], POLLIN, 0};
        char c = 0;
        if (::poll(&ready, 1, 100) == 1 && ::read(errors[0], &c, 1) == 1)
            firstLine.append(c);
    }
    ::close(errors[0]);
    QVERIFY(started);
    QVERIFY2(firstLine.startsWith("Serving Finger on port"), firstLine.constData());

    for (int round = 0; round < 3; ++round) {
        RawClient client(port);
        client.setReceiveBuffer(4096);
        QTRY_VERIFY_WITH_TIMEOUT(client.writable(), 5000);
        QCOMPARE(client.send("big\r\n"), qsizetype(5));
        QTRY_VERIFY_WITH_TIMEOUT((client.readSome(4096), !client.received.isEmpty()), 5000);
        client.reset();
    }
    QCOMPARE(ask(port, "joe\r\n"), QByteArray("Joe is away.\r\n"));
    stopServe(serve);
}

// A second server on the same directory (which cannot listen) leaves the
// first one's log alone; SIGHUP after the log was moved away starts a new one,
// and one that finds a link in its place keeps the log it has.
void TestServe::secondInstanceAndRotationKeepTheLog()
{
    const uint16_t port = freePort();
    QVERIFY(port != 0);
    QVERIFY(m_root->writeIni(port));
    QProcess first;
    startServe(first);
    QByteArray messages;
    connect(&first, &QProcess::readyReadStandardError, &first,
        [&] { messages += first.readAllStandardError(); });
    // What the server said is shown if it does not come up (a busy machine, a taken port).
    QTRY_VERIFY2_WITH_TIMEOUT(
        messages.contains("Serving Finger on port"), messages.constData(), 20000);
    QCOMPARE(ask(port, "joe\r\n"), QByteArray("Joe is away.\r\n"));
    const QByteArray firstLine = logText();
    QCOMPARE(firstLine.count('\n'), 1);

    QProcess second;
    startServe(second);
    QVERIFY(second.waitForFinished(10000));
    QVERIFY(second.exitCode() != 0);
    const QByteArray secondMessages = second.readAllStandardError();
    QVERIFY2(secondMessages.contains("running without a log"), secondMessages.constData());
    QCOMPARE(logText(), firstLine);

    const QString logPath = m_root->filePath(QStringLiteral("plans/tolvane.log"));
    QVERIFY(QFile::rename(logPath, logPath + QStringLiteral(".1")));
    ::kill(pid_t(first.processId()), SIGHUP);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(logPath), 5000);
    QCOMPARE(ask(port, "joe\r\n"), QByteArray("Joe is away.\r\n"));
    QCOMPARE(logText().count('\n'), 1);
    QCOMPARE(logText(QStringLiteral("tolvane.log.1")), firstLine);

    // A link put in place of the rotated log: the lines go on in the log that
    // is open, the refusal is told once, and a later SIGHUP opens a new log.
    const QString held = logPath + QStringLiteral(".2");
    QVERIFY(QFile::rename(logPath, held));
    QVERIFY(QFile::link(held, logPath));
    ::kill(pid_t(first.processId()), SIGHUP);
    QTRY_VERIFY_WITH_TIMEOUT(messages.contains("Cannot open the log file"), 5000);
    ::kill(pid_t(first.processId()), SIGHUP);
    QCOMPARE(ask(port, "joe\r\n"), QByteArray("Joe is away.\r\n"));
    QVERIFY(QFile::remove(logPath));
    ::kill(pid_t(first.processId()), SIGHUP);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(logPath), 5000);
    QCOMPARE(ask(port, "joe\r\n"), QByteArray("Joe is away.\r\n"));
    QCOMPARE(logText().count('\n'), 1);
    QCOMPARE(logText(QStringLiteral("tolvane.log.2")).count('\n'), 2);

    stopServe(first);
    QVERIFY2(messages.count("log file") == 1, messages.constData());
}

// Once it listens the server runs with no new privileges and a system-call
// filter; a plan that links to its owner's own file in the home is still
// served, and with Landlock a link to a file elsewhere is not.
void TestServe::fencedOnceListening()
{
    const uint16_t port = freePort();
    QVERIFY(port != 0);
    QVERIFY(m_root->writeIni(port));
    const QDir root(m_root->path());
    QVERIFY(root.mkdir(QStringLiteral("home")) && root.mkdir(QStringLiteral("elsewhere")));
    // As root, the files and their links are given to a made-up user: root's
    // own links are never followed.
    const uid_t owner = ::geteuid() == 0 ? 65534 : ::geteuid();
    const auto linkPlan = [&](const QString &target, const char *text, const QString &plan) {
        QFile file(m_root->filePath(target));
        const QByteArray targetPath = QFile::encodeName(file.fileName());
        const QByteArray planPath = QFile::encodeName(m_root->filePath(plan));
        return file.open(QIODevice::WriteOnly) && file.write(text) > 0 && (file.close(), true)
            && ::symlink(targetPath.constData(), planPath.constData()) == 0
            && ::lchown(targetPath.constData(), owner, owner) == 0
            && ::lchown(planPath.constData(), owner, owner) == 0;
    };
    QVERIFY(
        linkPlan(QStringLiteral("home/.plan"), "At home.\r\n", QStringLiteral("plans/ann.pln")));
    QVERIFY(linkPlan(
        QStringLiteral("elsewhere/plan.txt"), "Elsewhere.\r\n", QStringLiteral("plans/bob.pln")));

    QProcess serve;
    QProcessEnvironment env = m_root->environment();
    env.insert(QStringLiteral("HOME"), m_root->filePath(QStringLiteral("home")));
    m_root->prepare(serve, env);
    serve.start(QStringLiteral(TOLVANE_BINARY), {QStringLiteral("--serve")});
    QByteArray messages;
    connect(&serve, &QProcess::readyReadStandardError, &serve,
        [&] { messages += serve.readAllStandardError(); });
    QTRY_VERIFY2_WITH_TIMEOUT(
        messages.contains("Serving Finger on port"), messages.constData(), 20000);
    QCOMPARE(ask(port, "joe\r\n"), QByteArray("Joe is away.\r\n"));

    QFile status(QStringLiteral("/proc/%1/status").arg(serve.processId()));
    QVERIFY(status.open(QIODevice::ReadOnly));
    const QByteArray fields = status.readAll();
    QVERIFY2(fields.contains("NoNewPrivs:\t1\n"), fields.constData());
    QVERIFY2(fields.contains("Seccomp:\t2\n"), fields.constData());
    QFile maps(QStringLiteral("/proc/%1/maps").arg(serve.processId()));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    for (const char *library : {"libQt6Sql", "libQt6Gui", "libQt6DBus", "libQt6Network"})
        QVERIFY2(!mapped.contains(library), library);

    QCOMPARE(ask(port, "ann\r\n"), QByteArray("At home.\r\n"));
    const bool landlock = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, 1U) > 0;
    QCOMPARE(ask(port, "bob\r\n"),
        landlock ? QByteArray("Server is up. No file to send.\r\n") : QByteArray("Elsewhere.\r\n"));
    QVERIFY2(landlock != messages.contains("no Landlock"), messages.constData());
    stopServe(serve);
}

QTEST_GUILESS_MAIN(TestServe)
#include "tst_serve.moc"
