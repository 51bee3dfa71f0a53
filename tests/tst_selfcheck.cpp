// The self-check against Tolvane's own server, against small servers with one
// fault each, against a closed port, and as the terminal mode runs it.
#include "client/SelfCheck.h"
#include "core/OwnServerCheck.h"
#include "tst_fingerserver_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/socket.h>

#include <memory>
#include <optional>

namespace {

// runCheck allows thirty times a plan's time-out, so 30 s at this value.
constexpr int ProbeTimeOutMs = 1000;

// A Finger server with one fault, on 127.0.0.1 (and ::1 for the fault that
// needs both): it answers "joe" with a plan, everything else with a line, as
// faithful servers do, except where its fault says otherwise.
class FaultyServer : public QObject
{
public:
    enum class Fault {
        None,
        BareLf,
        NeverCloses,
        Resets,
        IgnoresVerbose,
        SilentToUnknown,
        SilentOnForwarding,
        LateClose, // closes the plan's answer 1.5 s after its last byte
        SameToAll, // "x" CR LF to every line
        HugeWithoutLineEnd, // 3 MB without a line end to every line
        Endless, // sends without end once connected
        OtherAnswerOverIpv6,
    };

    // The first listener takes whatever port the system gives. The IPv6 one then asks for the same
    // number, so the two targets differ only in address. If that fails, m_hasIpv6 stays false and
    // the case can skip.
    explicit FaultyServer(Fault fault)
        : m_fault(fault)
    {
        listenOn(m_server, QHostAddress::LocalHost);
        if (fault == Fault::OtherAnswerOverIpv6)
            m_hasIpv6 = listenOn(m_server6, QHostAddress::LocalHostIPv6, m_server.serverPort());
    }
    uint16_t port() const { return m_server.serverPort(); }
    bool hasIpv6() const { return m_hasIpv6; }

private:
    bool listenOn(QTcpServer &server, const QHostAddress &address, uint16_t port = 0)
    {
        if (!server.listen(address, port))
            return false;
        connect(&server, &QTcpServer::newConnection, this, [this, &server] {
            // One signal may stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket *peer = server.nextPendingConnection()) {
                // Peers belong to this object and are not deleted before it goes, so a pointer
                // used as a key in m_requests is not reused for another connection.
                peer->setParent(this);
                // This fault starts sending without reading a request, so answer is not connected.
                if (m_fault == Fault::Endless) {
                    sendWithoutEnd(peer);
                    continue;
                }
                connect(peer, &QTcpSocket::readyRead, peer, [this, peer] { answer(peer); });
            }
        });
        return true;
    }

    // Each bytesWritten signal tops the queue up by 64 KiB while less than 256 KiB waits, so
    // memory stays bounded at under 320 KiB although the stream has no end. The direct call to
    // more starts the cycle, as no signal comes before a first write.
    void sendWithoutEnd(QTcpSocket *peer)
    {
        const auto more = [peer] {
            if (peer->bytesToWrite() < 256 * 1024)
                peer->write(QByteArray(64 * 1024, 'x'));
        };
        connect(peer, &QTcpSocket::bytesWritten, peer, more);
        more();
    }

    // Collects a request until its line end, picks the faithful reply by name, then lets the fault
    // alter the reply or the way the connection ends. A fault that stays silent returns early and
    // leaves the connection open.
    void answer(QTcpSocket *peer)
    {
        QByteArray &request = m_requests[peer];
        request += peer->readAll();
        // A request may arrive in pieces, so "joe" CR waits here for its LF. A line that is not
        // ended gets neither a reply nor a close, even with Fault::None; the long-line row relies
        // on that.
        if (!request.endsWith("\r\n"))
            return;
        // Drops the CR LF: "/W joe" CR LF becomes "/W joe".
        const QByteArray name = request.chopped(2);
        QByteArray reply;
        // The order of the branches matters. With IgnoresVerbose, "/W joe" misses this one and
        // falls to the next, which answers as if /W were an unknown option.
        if (name == "joe" || (name == "/W joe" && m_fault != Fault::IgnoresVerbose))
            reply = "Login: joe\r\nPlan:\r\nBack soon.\r\n";
        else if (name.startsWith("/W"))
            reply = "finger: /W: unknown option\r\n";
        else if (name.isEmpty())
            reply = "Login     Name\r\njoe       Joe\r\n";
        else if (m_fault == Fault::SilentToUnknown && !name.contains('@'))
            return;
        else if (m_fault == Fault::SilentOnForwarding && name.contains('@'))
            return;
        else
            reply = "finger: " + name + ": no such user.\r\n";
        // Changes to the text come after the choice of reply, so they apply to whichever reply was
        // chosen.
        if (m_fault == Fault::BareLf)
            reply.replace("\r\n", "\n");
        if (m_fault == Fault::SameToAll)
            reply = "x\r\n";
        if (m_fault == Fault::HugeWithoutLineEnd)
            reply = QByteArray(3 * 1024 * 1024, 'x');
        // Both listeners share this handler; the local address tells which of them the peer
        // reached.
        if (m_fault == Fault::OtherAnswerOverIpv6
            && peer->localAddress().protocol() == QAbstractSocket::IPv6Protocol)
            reply += "Served over IPv6.\r\n";
        peer->write(reply);
        // Hands the reply to the system now, because abort below would discard whatever the socket
        // still buffers.
        peer->flush();
        if (m_fault == Fault::NeverCloses)
            return;
        if (m_fault == Fault::Resets) {
            // Lingering switched on with a time of zero makes the close send a reset instead of an
            // orderly end.
            const linger hard {1, 0};
            ::setsockopt(int(peer->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            peer->abort();
            return;
        }
        // Only the plain "joe" request is held back; "/W joe" closes at once. The 1500 ms must
        // stay below the 3000 ms time-out that the row sets, or the close would count as missing
        // instead of late. With the peer as context, the timer's call is dropped if the socket
        // goes first.
        if (m_fault == Fault::LateClose && name == "joe") {
            QTimer::singleShot(1500, peer, [peer] { peer->disconnectFromHost(); });
            return;
        }
        // Waits for buffered bytes to be written before closing, so even the 3 MB reply is not cut
        // short from this side.
        peer->disconnectFromHost();
    }

    Fault m_fault;
    QTcpServer m_server;
    QTcpServer m_server6;
    bool m_hasIpv6 = false;
    QHash<QTcpSocket *, QByteArray> m_requests;
};

// Collects what a check reports: its rows in order of arrival, and a status that stays empty until
// the check says it has ended. runCheck uses that emptiness to know when to stop waiting.
struct CheckResult
{
    std::optional<int> status;
    QStringList lines;

    // A row starts with a four-letter verdict and two spaces, hence the 6: "PASS  w-prefix [MUST"
    // becomes "w-prefix [MUST". Matching up to " [" keeps one probe's name from matching a longer
    // one that begins with it. Gives the first match, or an empty string if the probe has no row.
    QString rowOf(const QString &probe) const
    {
        for (const QString &line : lines) {
            if (line.mid(6).startsWith(probe + QStringLiteral(" [")))
                return line;
        }
        return QString();
    }
    QStringList failures() const
    {
        // Anchored to the start, so the word inside a row's detail does not count.
        return lines.filter(QRegularExpression(QStringLiteral("^FAIL")));
    }
};

// Runs a check to its end on the test's event loop, bounded.
void runCheck(const SelfCheckPlan &plan, CheckResult &result)
{
    SelfCheck check(plan);
    check.start([&](const SelfCheckRow &row) { result.lines.append(row.line()); },
        [&](int status) { result.status = status; });
    // On a time-out this returns from runCheck alone, with the test marked as failed. Callers
    // therefore look at currentTestFailed before they use the result.
    QTRY_VERIFY_WITH_TIMEOUT(result.status.has_value(), 30 * plan.timeOutMs);
}

// Builds a plan with the short time-out and fixed texts. Cases overwrite the fields they vary,
// such as hostile, timeOutMs or nameOrigin, before the run.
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

// The system picks a free port, and the listener goes when the function returns, so a connection
// to that number is then refused.
uint16_t closedPort()
{
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    return closed.serverPort();
}

} // namespace

// Most cases run SelfCheck inside this process through runCheck and read its rows as text. The two
// terminal cases start the program itself and judge its output and exit code.
class TestSelfCheck : public QObject
{
    Q_OBJECT

private slots:
    void ownServerPassesEveryProbe_data();
    void ownServerPassesEveryProbe();
    void faultyServerFailsItsProbe_data();
    void faultyServerFailsItsProbe();
    void closedPortAnswersNothing();
    void withoutANameWarns();
    void ownServerTargetsAndName_data();
    void ownServerTargetsAndName();
    void terminalModeExitStatus();
    void terminalJsonIsTheListAlone();
};

void TestSelfCheck::ownServerPassesEveryProbe_data()
{
    QTest::addColumn<bool>("hostile");
    QTest::newRow("default probes") << false;
    QTest::newRow("hostile probes") << true;
}

void TestSelfCheck::ownServerPassesEveryProbe()
{
    ServerFixture fixture;
    QVERIFY(fixture.start());
    fixture.writePlan(QStringLiteral("joe.pln"), "Joe's plan\r\nBack at five.\r\n");
    fixture.writePlan(QStringLiteral("defaults.pln"), "Users here: joe\r\n");
    // No name is passed in: the plan has to find joe among the files, passing over defaults.pln.
    SelfCheckPlan plan = OwnServerCheck::planFor(ShortText(), fixture.port,
        ShortText(QFile::encodeName(fixture.dir.path())), ProbeTimeOutMs);
    QCOMPARE(plan.name, ShortText("joe"));
    QFETCH(bool, hostile);
    plan.hostile = hostile;
    CheckResult result;
    runCheck(plan, result);
    if (QTest::currentTestFailed())
        return;
    // Warnings are let through here; only FAIL rows count. The message prints all rows, so a
    // failure shows its context.
    QVERIFY2(result.failures().isEmpty(), qPrintable(result.lines.join(u'\n')));
    QStringList probes {QStringLiteral("plan"), QStringLiteral("line-ends"),
        QStringLiteral("w-prefix"), QStringLiteral("empty-query"), QStringLiteral("unknown-name"),
        QStringLiteral("forwarding"), QStringLiteral("close-after-answer"),
        QStringLiteral("distinct-answers"), QStringLiteral("sixth-client"),
        QStringLiteral("families")};
    // These four probes are expected only when the plan asks for hostile ones.
    if (hostile)
        probes << QStringLiteral("long-line") << QStringLiteral("slow-request")
               << QStringLiteral("path-escape") << QStringLiteral("nul-in-name");
    for (const QString &probe : std::as_const(probes))
        QVERIFY2(!result.rowOf(probe).isEmpty(), qPrintable(probe));
    QCOMPARE(result.status, SelfCheck::Passed);
    // The table makes room for the sixth by ending a silent client.
    for (const char *probe : {"w-prefix", "sixth-client", "distinct-answers", "forwarding"})
        QVERIFY2(result.rowOf(QLatin1String(probe)).startsWith(QStringLiteral("PASS")), probe);
    // The closing row is a note, not a verdict: it gives the command to try from elsewhere, with
    // the plan's name in it.
    QVERIFY(result.lines.last().startsWith(QStringLiteral("NOTE")));
    QVERIFY(result.lines.last().contains(QStringLiteral("finger joe@")));
}

// A row names the fault, the probe that should notice it, the verdict that starts the probe's line
// and a piece of text the line must contain. Other probes may fail as well, since a fault such as
// NeverCloses touches every answer.
void TestSelfCheck::faultyServerFailsItsProbe_data()
{
    QTest::addColumn<FaultyServer::Fault>("fault");
    QTest::addColumn<bool>("hostile");
    QTest::addColumn<int>("timeOutMs");
    QTest::addColumn<QString>("probe");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<QString>("seen");
    using Fault = FaultyServer::Fault;
    const QString fail = QStringLiteral("FAIL");
    const QString warn = QStringLiteral("WARN");
    const int t = ProbeTimeOutMs;
    QTest::newRow("bare LF lines") << Fault::BareLf << false << t << QStringLiteral("line-ends")
                                   << fail << QStringLiteral("bare LF");
    QTest::newRow("never closes") << Fault::NeverCloses << false << t << QStringLiteral("plan")
                                  << fail << QStringLiteral("did not close");
    QTest::newRow("resets") << Fault::Resets << false << t << QStringLiteral("plan") << fail
                            << QStringLiteral("reset");
    QTest::newRow("ignores /W") << Fault::IgnoresVerbose << false << t << QStringLiteral("w-prefix")
                                << fail << QStringLiteral("another answer");
    QTest::newRow("silent to unknown names")
        << Fault::SilentToUnknown << false << t << QStringLiteral("unknown-name") << fail
        << QStringLiteral("silence");
    QTest::newRow("silent on forwarding")
        << Fault::SilentOnForwarding << false << t << QStringLiteral("forwarding") << fail
        << QStringLiteral("silence");
    // The close comes within the time-out, but late.
    QTest::newRow("late close") << Fault::LateClose << false << 3 * t
                                << QStringLiteral("close-after-answer") << warn
                                << QStringLiteral("after its last byte");
    // Every request gets the same "x" line, so the unknown name and the empty query cannot be told
    // apart.
    QTest::newRow("the same answer to all")
        << Fault::SameToAll << false << t << QStringLiteral("distinct-answers") << warn
        << QStringLiteral("the unknown name and the empty query");
    QTest::newRow("3 MB without a line end")
        << Fault::HugeWithoutLineEnd << false << 3 * t << QStringLiteral("distinct-answers") << fail
        << QStringLiteral("without a line end");
    QTest::newRow("endless answer") << Fault::Endless << false << t << QStringLiteral("plan")
                                    << fail << QStringLiteral("without closing");
    // Uses no fault at all: the server simply waits for CR LF. Only the hostile set has the
    // long-line probe, hence true.
    QTest::newRow("waits for ever on a line without LF")
        << Fault::None << true << t << QStringLiteral("long-line") << warn
        << QStringLiteral("without an answer or a close");
    QTest::newRow("another answer over IPv6")
        << Fault::OtherAnswerOverIpv6 << false << t << QStringLiteral("families") << fail
        << QStringLiteral("another answer");
}

void TestSelfCheck::faultyServerFailsItsProbe()
{
    QFETCH(FaultyServer::Fault, fault);
    QFETCH(bool, hostile);
    QFETCH(int, timeOutMs);
    QFETCH(QString, probe);
    QFETCH(QString, verdict);
    QFETCH(QString, seen);
    FaultyServer server(fault);
    QList<SelfCheckTarget> targets {{ShortText("127.0.0.1"), server.port()}};
    if (fault == FaultyServer::Fault::OtherAnswerOverIpv6) {
        // A machine without an IPv6 loopback cannot show this fault, so the case is skipped, not
        // failed.
        if (!server.hasIpv6())
            QSKIP("no IPv6 loopback here");
        targets.append({ShortText("::1"), server.port()});
    }
    SelfCheckPlan plan = planOf(targets, "joe");
    plan.hostile = hostile;
    // Replaces the default from planOf and stretches runCheck's limit with it: a 3000 ms row may
    // take up to 90 s.
    plan.timeOutMs = timeOutMs;
    CheckResult result;
    runCheck(plan, result);
    if (QTest::currentTestFailed())
        return;
    const QString row = result.rowOf(probe);
    QVERIFY2(row.startsWith(verdict), qPrintable(result.lines.join(u'\n')));
    QVERIFY2(row.contains(seen), qPrintable(row));
    // A warning alone leaves the status at Passed, so rows that expect WARN also require that the
    // check as a whole succeeds.
    QCOMPARE(result.status,
        verdict == QLatin1String("FAIL") ? SelfCheck::ProbeFailed : SelfCheck::Passed);
}

void TestSelfCheck::closedPortAnswersNothing()
{
    CheckResult result;
    runCheck(planOf({{ShortText("127.0.0.1"), closedPort()}}, "joe"), result);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(result.status, SelfCheck::NothingAnswers);
    // One row is all there is: with no target answering, the probes are not listed one by one.
    QCOMPARE(result.lines.size(), 1);
    QVERIFY2(result.lines[0].startsWith(QStringLiteral("FAIL")), qPrintable(result.lines[0]));
    // 10061 is the Winsock number for a refused connection, and the message carries it whatever
    // the system's own number is.
    QVERIFY2(result.lines[0].contains(QStringLiteral("Error 10061 (Connection refused)")),
        qPrintable(result.lines[0]));
}

void TestSelfCheck::withoutANameWarns()
{
    FaultyServer server(FaultyServer::Fault::None);
    SelfCheckPlan plan = planOf({{ShortText("127.0.0.1"), server.port()}}, "");
    // The row for the plan probe repeats this text, which is how the reader learns why it only
    // warns.
    plan.nameOrigin = QStringLiteral("no name was given");
    CheckResult result;
    runCheck(plan, result);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(result.rowOf(QStringLiteral("plan")).startsWith(QStringLiteral("WARN")));
    QVERIFY(result.rowOf(QStringLiteral("plan")).contains(QStringLiteral("no name was given")));
    QVERIFY(result.rowOf(QStringLiteral("w-prefix")).startsWith(QStringLiteral("WARN")));
    // Probes that need no name still run and can pass.
    QVERIFY(result.rowOf(QStringLiteral("sixth-client")).startsWith(QStringLiteral("PASS")));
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
    QVERIFY(
        OwnServerCheck::planNameIn(ShortText(QFile::encodeName(dir.path())), &origin).isEmpty());
    // Even without a plan to name, origin is filled in.
    QVERIFY(!origin.isEmpty());
    // Written out of order so that the result cannot come from creation order. By name "a:b" is
    // first but cannot be asked for, ann.txt is not a plan file and defaults is passed over, which
    // leaves bob ahead of zoe. The files stay empty.
    for (const char *file : {"defaults.pln", "zoe.pln", "bob.pln", "a:b.pln", "ann.txt"}) {
        QFile plan(dir.filePath(QLatin1String(file)));
        QVERIFY(plan.open(QIODevice::WriteOnly));
    }
    QCOMPARE(OwnServerCheck::planNameIn(ShortText(QFile::encodeName(dir.path())), &origin),
        ShortText("bob"));
}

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
    // The expected statuses are plain numbers, as a calling script would see them. The second
    // address has no name part, and nothing listens on its port.
    const QList<Case> cases {
        {QStringLiteral("joe@127.0.0.1:%1").arg(server.port()), 0,
            QStringLiteral("PASS  w-prefix [MUST, RFC 1288 2.5.4]: ")},
        {QStringLiteral("127.0.0.1:%1").arg(closed), 2, QStringLiteral("Connection refused")},
    };
    for (const Case &each : cases) {
        QProcess process;
        process.start(QStringLiteral(TOLVANE_BINARY),
            {QStringLiteral("--self-check"), each.address, QStringLiteral("--timeout"),
                QStringLiteral("1")});
        // The server lives in this process, so the event loop must keep turning while the child
        // runs. A blocking waitForFinished would leave the child's requests unanswered.
        QTRY_COMPARE_WITH_TIMEOUT(process.state(), QProcess::NotRunning, 20000);
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        // Comes before the exit code, so that a failure prints what the program wrote.
        QVERIFY2(out.contains(each.seen), qPrintable(out));
        QCOMPARE(process.exitCode(), each.status);
    }
}

void TestSelfCheck::terminalJsonIsTheListAlone()
{
    // A server with one fault gives a FAIL row, so the exit code and the JSON verdict can be
    // checked in the same run.
    FaultyServer server(FaultyServer::Fault::BareLf);
    QProcess process;
    // The options are joined to their values with "=" here, while the case above passes the value
    // as a separate argument.
    process.start(QStringLiteral(TOLVANE_BINARY),
        {QStringLiteral("--self-check"), QStringLiteral("joe@127.0.0.1:%1").arg(server.port()),
            QStringLiteral("--timeout=1"), QStringLiteral("--format=json")});
    QTRY_COMPARE_WITH_TIMEOUT(process.state(), QProcess::NotRunning, 20000);
    QCOMPARE(process.exitCode(), SelfCheck::ProbeFailed);
    QJsonParseError error;
    // The whole of standard output goes to the parser, so a stray line before or after the list
    // would be an error.
    const QJsonDocument document = QJsonDocument::fromJson(process.readAllStandardOutput(), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QVERIFY(document.isArray());
    QStringList names;
    for (const QJsonValue &value : document.array()) {
        const QJsonObject result = value.toObject();
        // keys() returns names in sorted order, so the expected list is sorted too. Equality also
        // rules out extra fields.
        QCOMPARE(QStringList(result.keys()),
            (QStringList {QStringLiteral("detail"), QStringLiteral("level"), QStringLiteral("name"),
                QStringLiteral("verdict")}));
        names.append(result[QStringLiteral("name")].toString());
        if (names.last() == QLatin1String("line-ends")) {
            QCOMPARE(result[QStringLiteral("verdict")].toString(), QStringLiteral("FAIL"));
            QCOMPARE(
                result[QStringLiteral("level")].toString(), QStringLiteral("MUST, RFC 1288 2.2"));
        }
    }
    // Without this, a list lacking the line-ends row would pass, as the comparisons inside the
    // loop would not run.
    QVERIFY2(names.contains(QStringLiteral("line-ends")), qPrintable(names.join(u' ')));
    QCOMPARE(names.last(), QStringLiteral("reachability"));
}

// A core application without a display is enough for the sockets, timers and processes used here.
QTEST_GUILESS_MAIN(TestSelfCheck)
#include "tst_selfcheck.moc"
