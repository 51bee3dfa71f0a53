// The self-check against Tolvane's own server, against small servers with one
// fault each, against a closed port, and as the terminal mode runs it.
#include "client/SelfCheck.h"
#include "core/OwnServerCheck.h"
#include "tst_fingerserver_support.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>

#include <memory>
#include <optional>

namespace {

// Long enough for a local server to answer, yet it bounds how long a silent one holds up a probe.
constexpr int ProbeTimeOutMs = 1000;

// A Finger server with one fault, on 127.0.0.1: it answers "joe" with a plan,
// everything else with a line, as faithful servers do, except where its
// fault says otherwise.
class FaultyServer : public QObject
{
public:
    // None is the faithful server, for the cases that are not about a fault.
    enum class Fault { None, BareLf, NeverCloses, Resets, IgnoresVerbose, SilentToUnknown };

    explicit FaultyServer(Fault fault)
        : m_fault(fault)
    {
        // Port 0 lets the system pick a free port, which port() then reports.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket *peer = m_server.nextPendingConnection()) {
                // Sockets stay alive until this object goes, so a pointer used as a key in
                // m_requests is not reused by a later connection.
                peer->setParent(this);
                connect(peer, &QTcpSocket::readyRead, peer, [this, peer] { answer(peer); });
            }
        });
    }
    uint16_t port() const { return m_server.serverPort(); }

private:
    // Runs whenever bytes arrive and answers once the request is complete. The reply is chosen
    // first; the faults in line ends and closing are applied afterwards, so they affect whichever
    // reply was chosen.
    void answer(QTcpSocket *peer)
    {
        QByteArray &request = m_requests[peer];
        request += peer->readAll();
        // A request may come in pieces: "/W j" is kept and waits until "oe" and the line end
        // follow.
        if (!request.endsWith("\r\n"))
            return;
        const QByteArray name = request.chopped(2);
        QByteArray reply;
        // With IgnoresVerbose, "/W joe" falls through to the next branch and gets the unknown
        // option line instead of the plan.
        if (name == "joe" || (name == "/W joe" && m_fault != Fault::IgnoresVerbose))
            reply = "Login: joe\r\nPlan:\r\nBack soon.\r\n";
        else if (name.startsWith("/W"))
            reply = "finger: /W: unknown option\r\n";
        else if (name.isEmpty())
            reply = "Login     Name\r\njoe       Joe\r\n";
        else if (m_fault == Fault::SilentToUnknown)
            return;
        else
            reply = "finger: " + name + ": no such user.\r\n";
        if (m_fault == Fault::BareLf)
            reply.replace("\r\n", "\n");
        peer->write(reply);
        // Hands the reply to the system before the connection ends, since abort() discards
        // whatever is still buffered in the socket.
        peer->flush();
        if (m_fault == Fault::NeverCloses)
            return;
        if (m_fault == Fault::Resets) {
            // Lingering switched on with a time of zero makes the close send a reset instead of an
            // orderly end, so this must be set before abort().
            const linger hard {1, 0};
            ::setsockopt(int(peer->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            peer->abort();
            return;
        }
        peer->disconnectFromHost();
    }

    Fault m_fault;
    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_requests;
};

// What a check reported. The status stays empty until the check calls its finish function, which
// is how runCheck knows that it is over.
struct CheckResult
{
    std::optional<int> status;
    QStringList lines;

    // Finds the first row of a probe by the text after the verdict. The verdict takes six
    // characters, as in "PASS  /W:", where the probe starts at index 6. An unknown probe gives an
    // empty string, which then fails a test for "PASS" or "FAIL".
    QString rowOf(const QString &probe) const
    {
        for (const QString &line : lines) {
            if (line.mid(6).startsWith(probe))
                return line;
        }
        return QString();
    }
    QStringList failures() const
    {
        return lines.filter(QRegularExpression(QStringLiteral("^FAIL")));
    }
};

// Runs a check to its end on the test's event loop, bounded.
void runCheck(const SelfCheckPlan &plan, CheckResult &result)
{
    // The result is filled through a reference because the waiting macro below leaves the function
    // with a plain return on failure, which needs a void function. That return ends only this
    // helper, so callers look at currentTestFailed() before they read the result.
    SelfCheck check(plan);
    check.start([&](const SelfCheckRow &row) { result.lines.append(row.line()); },
        [&](int status) { result.status = status; });
    // Twenty probe time-outs, 20 seconds in all, bound the whole check.
    QTRY_VERIFY_WITH_TIMEOUT(result.status.has_value(), 20 * ProbeTimeOutMs);
}

SelfCheckPlan planOf(QList<SelfCheckTarget> targets, const char *name)
{
    SelfCheckPlan plan;
    plan.targets = std::move(targets);
    plan.name = ShortText(name);
    plan.nameOrigin = QStringLiteral("the name given");
    plan.publicHost = QStringLiteral("example.org");
    plan.timeOutMs = ProbeTimeOutMs;
    return plan;
}

// Has the system assign a free port and gives it up again when the local server is destroyed, so
// that a connection to it is refused. This holds as long as no other program takes the port in
// between.
uint16_t closedPort()
{
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    return closed.serverPort();
}

} // namespace

class TestSelfCheck : public QObject
{
    Q_OBJECT

private slots:
    void ownServerPassesEveryProbe();
    void faultyServerFailsItsProbe_data();
    void faultyServerFailsItsProbe();
    void closedPortAnswersNothing();
    void withoutANameWarns();
    void ownServerTargetsAndName_data();
    void ownServerTargetsAndName();
    void terminalModeExitStatus();
};

void TestSelfCheck::ownServerPassesEveryProbe()
{
    // The fixture serves two plans from its own directory; the check is given no name and has to
    // find one there.
    ServerFixture fixture;
    QVERIFY(fixture.start());
    fixture.writePlan(QStringLiteral("joe.pln"), "Joe's plan\r\nBack at five.\r\n");
    fixture.writePlan(QStringLiteral("defaults.pln"), "Users here: joe\r\n");
    SelfCheckPlan plan = OwnServerCheck::planFor(ShortText(), fixture.port,
        ShortText(QFile::encodeName(fixture.dir.path())), ProbeTimeOutMs);
    // Only joe qualifies, as defaults.pln is not taken for a user's plan.
    QCOMPARE(plan.name, ShortText("joe"));
    CheckResult result;
    runCheck(plan, result);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(result.failures().isEmpty(), qPrintable(result.lines.join(u'\n')));
    // The absence of FAIL rows is not enough: a probe that never ran would leave none either, so
    // each row must be present.
    for (const char *probe : {"plan:", "/W:", "empty query:", "unknown name:", "line ends:",
             "six clients:", "address families:"})
        QVERIFY2(!result.rowOf(QLatin1String(probe)).isEmpty(), probe);
    QCOMPARE(result.status, SelfCheck::Passed);
    // The table makes room for the sixth by ending a silent client.
    for (const char *probe : {"/W:", "six clients:"})
        QVERIFY2(result.rowOf(QLatin1String(probe)).startsWith(QStringLiteral("PASS")), probe);
    // The last row is advice, not a verdict, and contains a finger command with the chosen name.
    QVERIFY(result.lines.last().startsWith(QStringLiteral("NOTE")));
    QVERIFY(result.lines.last().contains(QStringLiteral("finger joe@")));
}

// Each row names the fault, the probe that has to notice it and a piece of the text that its row
// must contain.
void TestSelfCheck::faultyServerFailsItsProbe_data()
{
    QTest::addColumn<FaultyServer::Fault>("fault");
    QTest::addColumn<QString>("failedProbe");
    QTest::addColumn<QString>("seen");
    using Fault = FaultyServer::Fault;
    QTest::newRow("bare LF lines")
        << Fault::BareLf << QStringLiteral("line ends:") << QStringLiteral("bare LF");
    // Both this fault and the reset show up at the plan probe, so the text is what tells them
    // apart.
    QTest::newRow("never closes") << Fault::NeverCloses << QStringLiteral("plan:")
                                  << QStringLiteral("did not close");
    QTest::newRow("resets") << Fault::Resets << QStringLiteral("plan:") << QStringLiteral("reset");
    QTest::newRow("ignores /W") << Fault::IgnoresVerbose << QStringLiteral("/W:")
                                << QStringLiteral("another answer");
    QTest::newRow("silent to unknown names")
        << Fault::SilentToUnknown << QStringLiteral("unknown name:") << QStringLiteral("silence");
}

void TestSelfCheck::faultyServerFailsItsProbe()
{
    QFETCH(FaultyServer::Fault, fault);
    QFETCH(QString, failedProbe);
    QFETCH(QString, seen);
    FaultyServer server(fault);
    CheckResult result;
    runCheck(planOf({{ShortText("127.0.0.1"), server.port()}}, "joe"), result);
    if (QTest::currentTestFailed())
        return;
    const QString row = result.rowOf(failedProbe);
    // On failure all rows are printed, which shows whether another probe noticed the fault
    // instead.
    QVERIFY2(row.startsWith(QStringLiteral("FAIL")), qPrintable(result.lines.join(u'\n')));
    QVERIFY2(row.contains(seen), qPrintable(row));
    QCOMPARE(result.status, SelfCheck::ProbeFailed);
}

void TestSelfCheck::closedPortAnswersNothing()
{
    CheckResult result;
    runCheck(planOf({{ShortText("127.0.0.1"), closedPort()}}, "joe"), result);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(result.status, SelfCheck::NothingAnswers);
    // With nothing answering, the check stops after a single row and does not report a failure for
    // each probe.
    QCOMPARE(result.lines.size(), 1);
    QVERIFY2(result.lines[0].startsWith(QStringLiteral("FAIL")), qPrintable(result.lines[0]));
    // The number is the Winsock code for a refused connection, expected here on Linux too.
    QVERIFY2(result.lines[0].contains(QStringLiteral("Error 10061 (Connection refused)")),
        qPrintable(result.lines[0]));
}

void TestSelfCheck::withoutANameWarns()
{
    FaultyServer server(FaultyServer::Fault::None);
    SelfCheckPlan plan = planOf({{ShortText("127.0.0.1"), server.port()}}, "");
    // Replaces the text set by planOf, so that the warning can be seen to carry the reason for the
    // missing name.
    plan.nameOrigin = QStringLiteral("no name was given");
    CheckResult result;
    runCheck(plan, result);
    if (QTest::currentTestFailed())
        return;
    // Without a name the plan and /W probes can only warn, while the six clients probe still runs.
    // Warnings leave the status at Passed.
    QVERIFY(result.rowOf(QStringLiteral("plan:")).startsWith(QStringLiteral("WARN")));
    QVERIFY(result.rowOf(QStringLiteral("plan:")).contains(QStringLiteral("no name was given")));
    QVERIFY(result.rowOf(QStringLiteral("/W:")).startsWith(QStringLiteral("WARN")));
    QVERIFY(result.rowOf(QStringLiteral("six clients:")).startsWith(QStringLiteral("PASS")));
    QCOMPARE(result.status, SelfCheck::Passed);
}

void TestSelfCheck::ownServerTargetsAndName_data()
{
    QTest::addColumn<QByteArray>("serverAddress");
    QTest::addColumn<QStringList>("targets");
    QTest::newRow("every address")
        << QByteArray() << QStringList {QStringLiteral("127.0.0.1"), QStringLiteral("::1")};
    QTest::newRow("IPv6 any") << QByteArray("::")
                              << QStringList {QStringLiteral("127.0.0.1"), QStringLiteral("::1")};
    QTest::newRow("IPv4 any") << QByteArray("0.0.0.0") << QStringList {QStringLiteral("127.0.0.1")};
    QTest::newRow("one address") << QByteArray("::1") << QStringList {QStringLiteral("::1")};
}

void TestSelfCheck::ownServerTargetsAndName()
{
    QFETCH(QByteArray, serverAddress);
    QFETCH(QStringList, targets);
    QStringList got;
    for (const SelfCheckTarget &target :
        OwnServerCheck::targetsFor(ShortText(serverAddress), 7979)) {
        got.append(target.address.toDisplayString());
        QCOMPARE(target.port, 7979);
    }
    QCOMPARE(got, targets);

    // The name: the first plan by name that a request can ask for, never defaults.
    QTemporaryDir dir;
    QString origin;
    // An empty directory yields no name, but origin must still be filled in to say why.
    QVERIFY(
        OwnServerCheck::planNameIn(ShortText(QFile::encodeName(dir.path())), &origin).isEmpty());
    QVERIFY(!origin.isEmpty());
    // Only zoe and bob remain as candidates: defaults is excluded, "a:b" cannot be asked for, and
    // ann.txt is not a plan file. Creating zoe before bob shows that the choice goes by name, not
    // by order of creation.
    for (const char *file : {"defaults.pln", "zoe.pln", "bob.pln", "a:b.pln", "ann.txt"}) {
        QFile plan(dir.filePath(QLatin1String(file)));
        QVERIFY(plan.open(QIODevice::WriteOnly));
    }
    QCOMPARE(OwnServerCheck::planNameIn(ShortText(QFile::encodeName(dir.path())), &origin),
        ShortText("bob"));
}

// Starts the real program for each case and compares its output and exit code: 0 when the faithful
// server answers, 2 when the connection is refused.
void TestSelfCheck::terminalModeExitStatus()
{
    FaultyServer server(FaultyServer::Fault::None);
    const uint16_t closed = closedPort();
    struct Case
    {
        QString address;
        int status;
        QString seen;
    };
    const QList<Case> cases {
        {QStringLiteral("joe@127.0.0.1:%1").arg(server.port()), 0, QStringLiteral("PASS  /W:")},
        {QStringLiteral("127.0.0.1:%1").arg(closed), 2, QStringLiteral("Connection refused")},
    };
    for (const Case &each : cases) {
        QProcess process;
        process.start(QStringLiteral(TOLVANE_BINARY),
            {QStringLiteral("--self-check"), each.address, QStringLiteral("--timeout"),
                QStringLiteral("1")});
        // The server lives in this process and needs the event loop to answer. This macro keeps
        // the loop running, while a blocking waitForFinished() would leave the program without a
        // reply.
        QTRY_COMPARE_WITH_TIMEOUT(process.state(), QProcess::NotRunning, 20000);
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        // The output is checked before the exit code, so that a failure prints what the program
        // said.
        QVERIFY2(out.contains(each.seen), qPrintable(out));
        QCOMPARE(process.exitCode(), each.status);
    }
}

QTEST_GUILESS_MAIN(TestSelfCheck)
#include "tst_selfcheck.moc"
