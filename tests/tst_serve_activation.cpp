// tolvane --serve started by the service manager: it serves on the listening
// socket handed over as descriptor 3 (LISTEN_FDS, LISTEN_PID), binds nothing
// itself, and refuses a descriptor it cannot serve on.
#include "tst_servesupport.h"

#include <QProcess>
#include <QTcpSocket>
#include <QTest>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A descriptor closed when the test is done with it.
struct Descriptor
{
    int fd = -1;
    explicit Descriptor(int value)
        : fd(value)
    { }
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
};

// A loopback socket of the family (or, with everyAddress, an IPv6 socket on
// :: that takes IPv4 clients too), bound to a port the system picks; listening
// when asked.
int loopbackSocket(int family, bool listening, bool everyAddress = false)
{
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_storage address {};
    socklen_t length = 0;
    if (family == AF_INET) {
        auto *v4 = reinterpret_cast<sockaddr_in *>(&address);
        v4->sin_family = AF_INET;
        v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof *v4;
    } else {
        auto *v6 = reinterpret_cast<sockaddr_in6 *>(&address);
        v6->sin6_family = AF_INET6;
        v6->sin6_addr = everyAddress ? in6addr_any : in6addr_loopback;
        length = sizeof *v6;
        const int v6only = everyAddress ? 0 : 1;
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &v6only, sizeof v6only);
    }
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), length) != 0
        || (listening && ::listen(fd, 16) != 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

uint16_t portOf(int fd)
{
    sockaddr_storage address {};
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return 0;
    // Both families keep the port at the same place.
    return ntohs(reinterpret_cast<const sockaddr_in &>(address).sin_port);
}

QByteArray query(
    uint16_t port, const QByteArray &request, const QString &host = QStringLiteral("127.0.0.1"))
{
    QTcpSocket client;
    client.connectToHost(host, port);
    if (!client.waitForConnected(5000))
        return "(no connection)";
    client.write(request);
    QByteArray reply;
    while (client.state() == QAbstractSocket::ConnectedState && client.waitForReadyRead(5000))
        reply += client.readAll();
    return reply + client.readAll();
}

} // namespace

class TestServeActivation : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void servesOnHandedOverSocket_data();
    void servesOnHandedOverSocket();
    void announcementForAnotherProcessIsIgnored();
    void unusableDescriptorFails_data();
    void unusableDescriptorFails();

private:
    // Starts tolvane --serve with handedOver (if any) as its descriptor 3 and
    // LISTEN_FDS=1; LISTEN_PID names the server unless pid is given.
    void startServe(QProcess &process, int handedOver, const QByteArray &pid = QByteArray());

    std::unique_ptr<ServeRoot> m_root;
};

void TestServeActivation::init()
{
    m_root = std::make_unique<ServeRoot>();
    QVERIFY(m_root->isValid());
}

void TestServeActivation::startServe(QProcess &process, int handedOver, const QByteArray &pid)
{
    QProcessEnvironment env = m_root->environment();
    env.insert(QStringLiteral("LISTEN_FDS"), QStringLiteral("1"));
    m_root->prepare(process, env);
    // The server's own process id is known only in the child: the shell sets
    // it and replaces itself with the program, keeping the id.
    const QString pidText = pid.isEmpty() ? QStringLiteral("$$") : QString::fromLatin1(pid);
    process.setChildProcessModifier([handedOver] {
        if (handedOver < 0)
            return;
        if (handedOver == 3)
            ::fcntl(3, F_SETFD, 0);
        else
            ::dup2(handedOver, 3);
    });
    process.start(QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("LISTEN_PID=%1 exec \"$0\" --serve").arg(pidText),
            QStringLiteral(TOLVANE_BINARY)});
}

void TestServeActivation::servesOnHandedOverSocket_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<bool>("everyAddress");
    QTest::addColumn<QStringList>("clients"); // the addresses asked from, each answered
    const QString v4 = QStringLiteral("127.0.0.1");
    const QString v6 = QStringLiteral("::1");
    QTest::newRow("IPv4") << int(AF_INET) << false << QStringList {v4};
    QTest::newRow("IPv6") << int(AF_INET6) << false << QStringList {v6};
    // What systemd makes of ListenStream=79: one socket for both families.
    QTest::newRow("IPv6 taking IPv4") << int(AF_INET6) << true << QStringList {v4, v6};
}

void TestServeActivation::servesOnHandedOverSocket()
{
    QFETCH(int, family);
    QFETCH(bool, everyAddress);
    QFETCH(QStringList, clients);
    const Descriptor listening(loopbackSocket(family, true, everyAddress));
    if (family == AF_INET6 && listening.fd < 0)
        QSKIP("no IPv6 loopback here");
    QVERIFY(listening.fd >= 0);
    // The settings name a port that is taken: binding it would fail.
    const Descriptor taken(loopbackSocket(AF_INET, true));
    QVERIFY(taken.fd >= 0);
    QVERIFY(m_root->writeIni(portOf(taken.fd)));

    QProcess serve;
    QByteArray messages;
    connect(&serve, &QProcess::readyReadStandardError, &serve,
        [&] { messages += serve.readAllStandardError(); });
    startServe(serve, listening.fd);
    QVERIFY(serve.waitForStarted(5000));
    QTRY_VERIFY2_WITH_TIMEOUT(
        messages.contains("Serving Finger on port"), messages.constData(), 10000);
    QVERIFY2(messages.contains("port " + QByteArray::number(portOf(listening.fd))),
        messages.constData());

    for (const QString &client : clients) {
        QCOMPARE(query(portOf(listening.fd), "joe\r\n", client), QByteArray("Joe is away.\r\n"));
        QCOMPARE(query(portOf(listening.fd), "ann\r\n", client),
            QByteArray("Server is up. No file to send.\r\n"));
    }

    serve.terminate();
    QVERIFY(serve.waitForFinished(10000));
    QCOMPARE(serve.exitCode(), 0);
    QVERIFY2(!messages.contains("Bind failed"), messages.constData());
}

void TestServeActivation::announcementForAnotherProcessIsIgnored()
{
    // Without a socket of its own the server binds the settings' port itself.
    const Descriptor probe(loopbackSocket(AF_INET, false));
    QVERIFY(probe.fd >= 0);
    const uint16_t port = portOf(probe.fd);
    ::close(probe.fd);
    QVERIFY(m_root->writeIni(port));

    QProcess serve;
    QByteArray messages;
    connect(&serve, &QProcess::readyReadStandardError, &serve,
        [&] { messages += serve.readAllStandardError(); });
    startServe(serve, -1, "1");
    QVERIFY(serve.waitForStarted(5000));
    QTRY_VERIFY2_WITH_TIMEOUT(
        messages.contains("Serving Finger on port"), messages.constData(), 10000);
    QCOMPARE(query(port, "joe\r\n"), QByteArray("Joe is away.\r\n"));
    serve.terminate();
    QVERIFY(serve.waitForFinished(10000));
    QCOMPARE(serve.exitCode(), 0);
}

void TestServeActivation::unusableDescriptorFails_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("reason");
    QTest::newRow("none open") << QStringLiteral("none") << QByteArray("is not a socket");
    QTest::newRow("a plain file") << QStringLiteral("file") << QByteArray("is not a socket");
    QTest::newRow("not listening") << QStringLiteral("bound") << QByteArray("is not listening");
    QTest::newRow("not a stream") << QStringLiteral("datagram")
                                  << QByteArray("is not a stream socket");
}

void TestServeActivation::unusableDescriptorFails()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, reason);
    int fd = -1;
    if (kind == QStringLiteral("file"))
        fd = ::open(
            QFile::encodeName(m_root->filePath(QStringLiteral("plans/joe.pln"))).constData(),
            O_RDONLY | O_CLOEXEC);
    else if (kind == QStringLiteral("bound"))
        fd = loopbackSocket(AF_INET, false);
    else if (kind == QStringLiteral("datagram"))
        fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const Descriptor handedOver(fd);
    QVERIFY(kind == QStringLiteral("none") || fd >= 0);
    QVERIFY(m_root->writeIni(0));

    QProcess serve;
    startServe(serve, fd);
    QVERIFY(serve.waitForFinished(10000));
    QCOMPARE(serve.exitStatus(), QProcess::NormalExit);
    QCOMPARE(serve.exitCode(), 1);
    const QByteArray messages = serve.readAllStandardError();
    QVERIFY2(messages.contains(reason), messages.constData());
    QVERIFY2(messages.contains("Server is down."), messages.constData());
}

QTEST_GUILESS_MAIN(TestServeActivation)
#include "tst_serve_activation.moc"
