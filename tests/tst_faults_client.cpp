// The Finger client against hostile servers on loopback: one that floods it
// with 50 MB, one that sends nothing and never closes, one that closes at
// once, one that resets. The window's query core is run in this process (its
// reply view must keep its 200-line rule), the terminal mode as the program
// itself (it must stream, not gather). After each: the query has ended, no
// descriptor is left open and memory is back near where it was.
#include "client/FingerQuery.h"
#include "client/ReplyView.h"
#include "platform/UserMessages.h"
#include "platform/WindowTimer.h"
#include "sockets/ClientSocket.h"
#include "tst_faults_support.h"

#include <QProcess>
#include <QTemporaryDir>

#include <array>
#include <memory>

namespace {

constexpr qint64 FloodBytes = 50 << 20;

// The window's side of a query: a reply view, the button, the outcome; the
// view's line count and this process's memory are watched at every read.
class ViewHost : public FingerQueryHost
{
public:
    ReplyView view;
    bool enabled = true;
    qint64 bytesShown = 0;
    qsizetype mostLines = 0;
    qint64 peakRssKb = 0;
    QList<FingerOutcome> outcomes;

    ShortText queryHost() const override { return "127.0.0.1"; }
    ShortText queryUser() const override { return "flood"; }
    bool fingerEnabled() const override { return enabled; }
    void setFingerEnabled(bool value) override { enabled = value; }
    void clearReply() override { view.clear(); }
    void recordQuery() override { }
    void ShowReply(const char *buffer, int count) override
    {
        view.ShowReply(buffer, count);
        bytesShown += count;
        mostLines = qMax(mostLines, view.lineCount());
        if (++m_reads % 256 == 0)
            peakRssKb = qMax(peakRssKb, Resources::now().rssKb);
    }
    void queryFinished(FingerOutcome outcome, const ShortText &) override
    {
        outcomes.append(outcome);
    }

private:
    int m_reads = 0;
};

} // namespace

class TestClientFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void floodKeepsTheViewBounded();
    void silentServerTimesOut();
    void abruptServers_data();
    void abruptServers();
    void terminalModeStreamsAFlood();

private:
    void startQuery(uint16_t port, int timeOutMs);

    Resources m_before;
    QStringList m_messages;
    ViewHost m_host;
    std::unique_ptr<TClientSocket> m_socket;
    std::unique_ptr<WindowTimer> m_timer;
    std::array<char, FingerQuery::ReplyBufferSize> m_buffer {};
    std::unique_ptr<FingerQuery> m_query;
};

void TestClientFaults::initTestCase()
{
    // The socket layer's lasting descriptors come with its first socket.
    HostileServer warmUp(HostileServer::Act::CloseAtOnce);
    init();
    startQuery(warmUp.port(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(m_host.outcomes.size(), 1, 5000);
    cleanup();
}

void TestClientFaults::init()
{
    m_messages.clear();
    UserMessages::setMessageSink([this](const QString &text) { m_messages << text; });
    m_before = Resources::now();
    m_socket = std::make_unique<TClientSocket>();
    m_timer = std::make_unique<WindowTimer>();
    m_query = std::make_unique<FingerQuery>(m_host, m_socket.get(), m_timer.get(), m_buffer);
    m_query->bindEvents();
}

void TestClientFaults::cleanup()
{
    m_query.reset();
    m_socket.reset();
    m_timer.reset();
    m_host.view.clear();
    m_host.outcomes.clear();
    m_host.bytesShown = 0;
    m_host.mostLines = 0;
    m_host.peakRssKb = 0;
    UserMessages::setMessageSink({});
    if (QTest::currentTestFailed())
        return;
    verifyResourcesCameBack(m_before, 32 * 1024);
}

void TestClientFaults::startQuery(uint16_t port, int timeOutMs)
{
    m_query->setPort(port);
    m_timer->setInterval(timeOutMs);
    m_query->BFingerClick();
}

// 50 MB of lines: every byte reaches the view, which never holds more than
// its 200 lines plus what one block can add, and memory stays flat.
void TestClientFaults::floodKeepsTheViewBounded()
{
    HostileServer server(HostileServer::Act::Flood, FloodBytes);
    startQuery(server.port(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(m_host.outcomes.size(), 1, 120000);
    QCOMPARE(m_host.outcomes.first(), FingerOutcome::Closed);
    QCOMPARE(m_host.bytesShown, FloodBytes);
    QCOMPARE(server.request(), QByteArray("flood\r\n"));
    // Once full, the view is emptied when the next block comes, and one
    // block of 2000 bytes adds at most as many lines as it holds line feeds.
    const qsizetype mostPerBlock = ReplyView::MaxBlock / HostileServer::floodLine(0).size() + 1;
    QVERIFY(m_host.mostLines <= ReplyView::MaxLines + mostPerBlock);
    QVERIFY(m_host.view.lineCount() <= ReplyView::MaxLines + mostPerBlock);
    QVERIFY(m_host.enabled);
    QVERIFY(m_messages.isEmpty());
    qInfo("50 MB flood: at most %lld lines held, peak resident memory %lld KB (from %lld KB)",
        qint64(m_host.mostLines), m_host.peakRssKb, m_before.rssKb);
    if (MemoryChecksApply)
        QVERIFY(m_host.peakRssKb < m_before.rssKb + 32 * 1024);
}

void TestClientFaults::silentServerTimesOut()
{
    HostileServer server(HostileServer::Act::Silent);
    startQuery(server.port(), 500);
    QTRY_COMPARE_WITH_TIMEOUT(m_messages, QStringList {QStringLiteral("Time out!")}, 5000);
    QCOMPARE(m_host.outcomes, QList {FingerOutcome::TimedOut});
    QVERIFY(m_host.enabled);
    QVERIFY(!m_socket->Connected());
    QTest::qWait(700);
    QCOMPARE(m_messages.size(), 1);
}

void TestClientFaults::abruptServers_data()
{
    QTest::addColumn<int>("act");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("closes at once")
        << int(HostileServer::Act::CloseAtOnce) << int(FingerOutcome::Closed) << QStringList();
    // A reset is no normal end: the reply may have been cut short, and the
    // window says so as the terminal does, instead of looking like a whole reply.
    QTest::newRow("resets") << int(HostileServer::Act::Reset) << int(FingerOutcome::Reset)
                            << QStringList {QStringLiteral(
                                   "Error 10054 (Connection reset by peer) recieving")};
}

// The query ends, the button comes back, and nothing is left running.
void TestClientFaults::abruptServers()
{
    QFETCH(int, act);
    QFETCH(int, outcome);
    QFETCH(QStringList, messages);
    HostileServer server {HostileServer::Act(act)};
    startQuery(server.port(), 500);
    QTRY_VERIFY_WITH_TIMEOUT(!m_host.outcomes.isEmpty(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(m_host.enabled, 5000);
    QCOMPARE(m_host.bytesShown, 0);
    QTRY_VERIFY_WITH_TIMEOUT(server.done(), 5000);
    QCOMPARE(m_host.outcomes, QList {FingerOutcome(outcome)});
    // Whatever it ended with, it ends once: no later time-out or second message.
    QTest::qWait(800);
    QCOMPARE(m_host.outcomes.size(), 1);
    QCOMPARE(m_messages, messages);
    QVERIFY(!m_timer->isCounting());
}

// tolvane --query prints a 50 MB reply as it comes: all of it, with its
// memory far below the size of the reply.
void TestClientFaults::terminalModeStreamsAFlood()
{
    HostileServer server(HostileServer::Act::Flood, FloodBytes);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess process;
    process.setProgram(QStringLiteral(TOLVANE_BINARY));
    process.setArguments({QStringLiteral("--query"),
        QStringLiteral("finger://127.0.0.1:%1/flood").arg(server.port()),
        QStringLiteral("--timeout"), QStringLiteral("10")});
    process.setWorkingDirectory(dir.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("c")));
    environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), dir.filePath(QStringLiteral("d")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    environment.remove(QStringLiteral("DISPLAY"));
    process.setProcessEnvironment(environment);

    qint64 received = 0;
    qint64 firstRssKb = 0;
    qint64 peakRssKb = 0;
    QByteArray head;
    connect(&process, &QProcess::readyReadStandardOutput, &process, [&] {
        const QByteArray bytes = process.readAllStandardOutput();
        if (head.size() < 80)
            head += bytes.left(80);
        received += bytes.size();
        const QString status = QStringLiteral("/proc/%1/status").arg(process.processId());
        const qint64 rss = Resources::statusKb("VmRSS:", status);
        if (firstRssKb == 0)
            firstRssKb = rss;
        peakRssKb = qMax(peakRssKb, rss);
    });
    process.start();
    QVERIFY(process.waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(process.state() == QProcess::NotRunning, 120000);
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    // Not a terminal: the bytes pass unchanged.
    QCOMPARE(received, FloodBytes);
    QVERIFY(head.startsWith(HostileServer::floodLine(0)));
    qInfo("terminal mode, 50 MB: resident memory %lld KB at the first bytes, %lld KB at most",
        firstRssKb, peakRssKb);
    if (MemoryChecksApply)
        QVERIFY(peakRssKb < firstRssKb + 32 * 1024);
}

QTEST_GUILESS_MAIN(TestClientFaults)
#include "tst_faults_client.moc"
