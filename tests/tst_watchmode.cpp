/*
 * Runs the built program as a child process and judges it by exit status, output and what the
 * test's own loopback servers were asked. init() gives each test a fresh folder and run() points
 * the program's home, settings and data there, so the runs of one test share a watch list and the
 * tests share none. A test usually stores a first version with --watch, changes the server's
 * reply, and reads the difference from --changes. The servers live in the test's thread and answer
 * while its event loop turns, which is why run() waits on a signal spy.
 */
#include "tst_peers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

struct Run
{
    // Stays -1 when the program did not start or did not finish in time, so that a compare with 0,
    // 1 or 2 fails.
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// A plan server whose answer the test changes between runs: a reply and a
// close, a reply and a reset, or a reply that never ends.
class PlanServer : public QObject
{
public:
    enum class Mode { Reply, Reset, Endless };
    // Set this before the program connects: answer() looks at it once when the connection comes in
    // and again when the request arrives.
    Mode mode = Mode::Reply;
    QByteArray reply;

    PlanServer()
    {
        // Port 0 lets the system pick a free port, which port() then reports.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting connections, so the queue is
            // emptied here.
            while (QTcpSocket *peer = m_server.nextPendingConnection())
                answer(peer);
        });
    }
    uint16_t port() const { return m_server.serverPort(); }

private:
    // Whatever the request says, its arrival sends the current reply. What follows depends on the
    // mode: an orderly close, a reset, or a stream kept going by the bytesWritten handler.
    void answer(QTcpSocket *peer)
    {
        connect(peer, &QTcpSocket::disconnected, peer, &QObject::deleteLater);
        connect(peer, &QTcpSocket::readyRead, peer, [this, peer] {
            peer->readAll();
            peer->write(reply);
            if (mode == Mode::Reply) {
                // This closes after the pending bytes are written, so the whole reply arrives.
                peer->disconnectFromHost();
            } else if (mode == Mode::Reset) {
                // Hands the reply to the system first, since abort() throws away what Qt still
                // buffers.
                peer->flush();
                // Lingering switched on with a time of 0 seconds makes the close send a reset
                // instead of an orderly end.
                const linger hard {1, 0};
                ::setsockopt(
                    int(peer->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
                peer->abort();
            }
        });
        if (mode != Mode::Endless)
            return;
        // The reply written above sets off the first bytesWritten, and each later one tops the
        // buffer up. A line is 65535 + 1 = 65536 bytes and is added while fewer than 65536 wait,
        // so at most 65535 + 65536 = 131071 bytes are buffered here, however slowly the program
        // reads.
        connect(peer, &QTcpSocket::bytesWritten, peer, [peer] {
            if (peer->bytesToWrite() < 65536)
                peer->write(QByteArray(65535, 'y') + '\n');
        });
    }

    QTcpServer m_server;
};

// A plan server on an address of its own that counts how many connections
// it has at once, alone and with the others; silent, it answers nothing.
class CountingServer : public QObject
{
public:
    // A silent server still takes the connection and reads the request, but neither answers nor
    // closes, so the program has to give up by its own timeout.
    bool silent = false;
    int connections = 0;
    int maxOpen = 0;
    // Shared by all servers of this class, so that overlap between different hosts shows. A test
    // sets the maximum back to 0 before the round it measures.
    inline static int openOverAll = 0;
    inline static int maxOpenOverAll = 0;

    // Listening begins here, but connections are taken up and counted from start() on, so a test
    // can first check that the address could be bound.
    explicit CountingServer(const QHostAddress &address) { m_server.listen(address, 0); }
    bool listening() const { return m_server.isListening(); }
    uint16_t port() const { return m_server.serverPort(); }
    QByteArray address(const char *user) const
    {
        return QByteArray(user) + '@' + m_server.serverAddress().toString().toLatin1() + ':'
            + QByteArray::number(port());
    }
    void start()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *peer = m_server.nextPendingConnection())
                answer(peer);
        });
    }

private:
    void answer(QTcpSocket *peer)
    {
        ++connections;
        // The count goes up before the compare, so the new connection is included: a second one
        // while the first is open makes the maximum 2.
        maxOpen = std::max(maxOpen, ++m_open);
        maxOpenOverAll = std::max(maxOpenOverAll, ++openOverAll);
        // The counts go down when either side closes, so a connection to a silent server counts as
        // open until the program drops it.
        connect(peer, &QTcpSocket::disconnected, this, [this, peer] {
            --m_open;
            --openOverAll;
            peer->deleteLater();
        });
        connect(peer, &QTcpSocket::readyRead, peer, [this, peer] {
            peer->readAll();
            if (silent)
                return;
            // A moment's work, so that fetches at once would meet here.
            QTimer::singleShot(30, peer, [peer] {
                // The socket is the timer's context, so this does not run if the socket is deleted
                // within the 30 ms.
                peer->write("plan\n");
                peer->disconnectFromHost();
            });
        });
    }

    QTcpServer m_server;
    int m_open = 0;
};

// A file that can not be opened gives the same empty bytes as an empty file.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray addressAt(const char *user, uint16_t port)
{
    return QByteArray(user) + "@127.0.0.1:" + QByteArray::number(port);
}

// Binds a free port and gives it back, so that a connection there is refused. This holds as long
// as nothing else takes the port in the meantime.
uint16_t closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const uint16_t port = server.serverPort();
    server.close();
    return port;
}

} // namespace

// The terminal's watch modes end to end: the program against loopback
// servers of the test, with a data and a settings folder of its own.
class TestWatchMode : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void changesShowOnlyWhatChangedOnce();
    void deadServerFailsTheOthersChecked();
    void unwatch();
    void hostileReplies_data();
    void hostileReplies();
    void listingMakesNothing();
    void plantedRowNeverAsked();
    void roundAsksHostsAtOnceEachOneAtATime();
    void noiseRulesIgnoreTheirLines();
    void exportImportAndFeed();
    void gopherSelectorSent_data();
    void gopherSelectorSent();

private:
    Run run(const QStringList &arguments);
    // Follows from XDG_DATA_HOME as run() sets it; the two have to change together.
    QString dataFile() const
    {
        return m_dir->filePath(QStringLiteral("data/tolvane/watch.sqlite"));
    }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestWatchMode::init()
{
    // Replacing the pointer deletes the folder of the test before, with its list and feed.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Waits with the spy and not with waitForFinished(), which would block this thread: the servers
// could then not answer and the program would wait for them until its timeout.
Run TestWatchMode::run(const QStringList &arguments)
{
    Run result;
    QProcess process;
    process.setProgram(QStringLiteral(TOLVANE_BINARY));
    process.setArguments(arguments);
    // A file written to a relative path lands in the test's folder, where it can be looked for.
    process.setWorkingDirectory(m_dir->path());
    // The rest of the environment is kept, and just the variables that decide folders and time
    // zone are replaced.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_dir->filePath(QStringLiteral("home")));
    environment.insert(
        QStringLiteral("XDG_CONFIG_HOME"), m_dir->filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), m_dir->filePath(QStringLiteral("etc")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_dir->filePath(QStringLiteral("data")));
    // Fixes the offset of printed times, which a test expects as +00:00.
    environment.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    process.setProcessEnvironment(environment);
    // Made before the start, so that it is connected when the process ends.
    QSignalSpy finished(&process, &QProcess::finished);
    process.start();
    // The 60 seconds are far above the 2 second --timeout some tests pass, so a slow server ends
    // the fetch and not the run.
    if (!process.waitForStarted(5000) || !finished.wait(60000)) {
        process.kill();
        process.waitForFinished(2000);
        return result;
    }
    // Reached after a finished run; the early return above leaves the status at -1 and both
    // outputs empty.
    result.status = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

// Follows two plans through the whole cycle: watched, one of them changed, the change shown, then
// not shown again. The connection counts prove which runs fetched.
void TestWatchMode::changesShowOnlyWhatChangedOnce()
{
    FingerFixture ann;
    FingerFixture bob;
    QVERIFY(ann.listen() && bob.listen());
    ann.reply = "1\n2\n3\n4\n5\n6\n7\n8\n9\n";
    bob.reply = "bob's plan\n";
    const QByteArray annAddress = addressAt("ann", ann.port());
    // Given as a URL on purpose: the listing has to show the address in the spelling it was added
    // with.
    const QString bobAddress = QStringLiteral("finger://127.0.0.1:%1/bob").arg(bob.port());
    QCOMPARE(run({QStringLiteral("--watch"), QString::fromLatin1(annAddress)}).status, 0);
    QCOMPARE(run({QStringLiteral("--watch"), bobAddress}).status, 0);
    QCOMPARE(ann.requests, QList<QByteArray>({"ann\r\n"}));
    // Watching the same plan twice is no error: the status is 0 and a note goes to stderr.
    const Run again = run({QStringLiteral("--watch"), QString::fromLatin1(annAddress)});
    QCOMPARE(again.status, 0);
    QVERIFY2(again.err.contains("is watched already"), again.err.constData());
    // One fetch by its own --watch; the runs for ann did not ask bob.
    QCOMPARE(bob.connections, 1);

    ann.reply = "1\n2\n3\n4\nfive\n6\n7\n8\n9\n";
    const Run changes = run({QStringLiteral("--changes")});
    QCOMPARE(changes.status, 0);
    // The pieces are the heading, the --- line and the +++ line, and from index 3 on the hunk.
    const QList<QByteArray> lines = changes.out.split('\n');
    // The compare stops at the first digits of the time, since the rest differs from run to run.
    QVERIFY2(lines.front().startsWith(annAddress + " (last seen 20"), changes.out.constData());
    QVERIFY2(lines[1].startsWith("--- " + annAddress + "\t20"), changes.out.constData());
    QVERIFY2(lines[2].startsWith("+++ " + annAddress + "\t20"), changes.out.constData());
    QCOMPARE(lines.mid(3).join('\n'),
        QByteArray("@@ -2,7 +2,7 @@\n 2\n 3\n 4\n-5\n+five\n 6\n 7\n 8\n"));
    QCOMPARE(changes.err, QByteArray());
    // patch takes it as it stands and turns the old text into the new one.
    if (!QStandardPaths::findExecutable(QStringLiteral("patch")).isEmpty()) {
        const QString old = m_dir->filePath(QStringLiteral("ann.txt"));
        QFile file(old);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("1\n2\n3\n4\n5\n6\n7\n8\n9\n");
        file.close();
        QProcess patch;
        patch.start(QStringLiteral("patch"), {QStringLiteral("--quiet"), old});
        QVERIFY(patch.waitForStarted(5000));
        // The whole output goes in, heading included, as patch skips text before the --- line.
        patch.write(changes.out);
        // patch reads its standard input to the end, so without this it would wait until the
        // timeout.
        patch.closeWriteChannel();
        QVERIFY(patch.waitForFinished(30000));
        QCOMPARE(patch.exitCode(), 0);
        QCOMPARE(fileBytes(old), ann.reply);
    }
    // One fetch by --watch and one by --changes.
    QCOMPARE(bob.connections, 2);

    // The first --changes marked the new version as seen, so the same reply is no news now.
    const Run once = run({QStringLiteral("--changes")});
    QCOMPARE(once.status, 0);
    QCOMPARE(once.out, QByteArray());

    const Run listed = run({QStringLiteral("--watched")});
    QCOMPARE(listed.status, 0);
    QVERIFY(listed.out.endsWith('\n'));
    // Without the last line break the split gives exactly the two rows and no empty third piece.
    const QList<QByteArray> rows = listed.out.chopped(1).split('\n');
    QCOMPARE(rows.size(), 2);
    QVERIFY2(rows[0].startsWith("  " + annAddress + "  last checked 20"), listed.out.constData());
    QVERIFY2(rows[0].contains("+00:00  last changed 20"), listed.out.constData());
    QVERIFY2(rows[1].contains(bobAddress.toLatin1() + "  last checked"), listed.out.constData());
    // The first version is a baseline and not a change, and bob's reply has stayed the same since.
    QVERIFY2(rows[1].endsWith("last changed never"), listed.out.constData());

    // The list is an SQLite file of its own; no settings file was written.
    QVERIFY(fileBytes(dataFile()).startsWith(QByteArray("SQLite format 3\0", 16)));
    // These are the three places a settings file could land in: the folder XDG_CONFIG_HOME names,
    // the working directory, and the default under HOME.
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("config"))));
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("tolvane.ini"))));
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("home/.config"))));
}

// One dead host must not keep the others from being checked: the round still prints ann's change
// and tells of the failure by status 2 and stderr.
void TestWatchMode::deadServerFailsTheOthersChecked()
{
    FingerFixture ann;
    QVERIFY(ann.listen());
    ann.reply = "old\n";
    const QByteArray dead = addressAt("gone", closedPort());
    QCOMPARE(
        run({QStringLiteral("--watch"), QString::fromLatin1(addressAt("ann", ann.port()))}).status,
        0);
    // The plan goes on the list although its first fetch failed; status 2 tells of the failure.
    const Run added = run({QStringLiteral("--watch"), QString::fromLatin1(dead)});
    QCOMPARE(added.status, 2);
    QVERIFY2(
        added.err.contains("is watched, but its plan could not be fetched"), added.err.constData());

    ann.reply = "new\n";
    const Run changes = run({QStringLiteral("--changes")});
    QCOMPARE(changes.status, 2);
    // The whole of stderr is compared, so the failure is reported once and nothing is said of ann.
    QCOMPARE(changes.err, dead + ": Error 10061 (Connection refused) connecting\n");
    QVERIFY2(changes.out.endsWith("@@ -1 +1 @@\n-old\n+new\n"), changes.out.constData());
    // The failure is in the listing, and only on the plan that failed.
    const QList<QByteArray> rows = run({QStringLiteral("--watched")}).out.split('\n');
    // Two rows and the empty piece after the last line break.
    QCOMPARE(rows.size(), 3);
    QVERIFY2(!rows[0].contains("failed"), rows[0].constData());
    QVERIFY2(rows[1].contains(dead), rows[1].constData());
    QVERIFY2(
        rows[1].endsWith("  (the last check failed: Error 10061 (Connection refused) connecting)"),
        rows[1].constData());
}

void TestWatchMode::unwatch()
{
    FingerFixture ann;
    QVERIFY(ann.listen());
    ann.reply = "plan\n";
    const QString address = QString::fromLatin1(addressAt("ann", ann.port()));
    // Status 1 means there was nothing to remove, as opposed to 0 for a plan taken off the list.
    const Run notWatched = run({QStringLiteral("--unwatch"), address});
    QCOMPARE(notWatched.status, 1);
    QCOMPARE(notWatched.err, address.toLatin1() + " is not watched.\n");
    QCOMPARE(run({QStringLiteral("--watch"), address}).status, 0);
    // Another spelling of the same address.
    QCOMPARE(run({QStringLiteral("--unwatch"),
                     QStringLiteral("finger://127.0.0.1:%1/ann").arg(ann.port())})
                 .status,
        0);
    QCOMPARE(run({QStringLiteral("--watched")}).out, QByteArray());
    // Status 1 again proves that the other spelling removed this very row.
    QCOMPARE(run({QStringLiteral("--unwatch"), address}).status, 1);
}

void TestWatchMode::hostileReplies_data()
{
    // The mode travels as an int and is turned back into the enum in the test.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("output"); // what stdout ends with
    // The lengths are given because the reply holds a null byte, at which a plain literal would
    // end. The reply has 10 bytes; the output has 12 for the hunk line, 6 for "-plan", 1 for the
    // plus sign and the 10 of the reply, 29 in all.
    QTest::newRow("binary and invalid UTF-8, as bytes through a pipe")
        << int(PlanServer::Mode::Reply) << QByteArray("\xff\xfe\x00\x1b[2J\xc3\x28\n", 10) << 0
        << QByteArray("@@ -1 +1 @@\n-plan\n+\xff\xfe\x00\x1b[2J\xc3\x28\n", 29);
    // An empty output matches the end of any stdout, so the two failing rows are judged by status
    // and stderr.
    QTest::newRow("reset mid-reply: a failed fetch")
        << int(PlanServer::Mode::Reset) << QByteArray("cut short\n") << 2 << QByteArray();
    QTest::newRow("endless reply: not ended by the server, a failed fetch")
        << int(PlanServer::Mode::Endless) << QByteArray("endless\n") << 2 << QByteArray();
}

// Stores "plan" as the first version while the server still behaves, then switches the server and
// checks the next round.
void TestWatchMode::hostileReplies()
{
    QFETCH(int, mode);
    QFETCH(QByteArray, reply);
    QFETCH(int, status);
    QFETCH(QByteArray, output);
    PlanServer server;
    server.reply = "plan\n";
    const QString address = QString::fromLatin1(addressAt("ann", server.port()));
    QCOMPARE(run({QStringLiteral("--watch"), address}).status, 0);

    server.mode = PlanServer::Mode(mode);
    server.reply = reply;
    // The 2 seconds bound the endless row, which would otherwise run until the program's own
    // default.
    const Run changes
        = run({QStringLiteral("--changes"), QStringLiteral("--timeout"), QStringLiteral("2")});
    QCOMPARE(changes.status, status);
    QVERIFY2(changes.out.endsWith(output), changes.out.left(200).constData());
    if (server.mode == PlanServer::Mode::Endless)
        QVERIFY2(changes.err.contains("The reply did not end within 2 seconds."),
            changes.err.constData());
    if (server.mode != PlanServer::Mode::Reply) {
        if (server.mode == PlanServer::Mode::Reset)
            QVERIFY2(
                changes.err.startsWith(address.toLatin1() + ": Error"), changes.err.constData());
        // The version seen before the reset is still the one changes are against.
        server.mode = PlanServer::Mode::Reply;
        server.reply = "plan\n";
        // Were the cut reply kept as a version, going back to "plan" would show here as a change.
        const Run after = run({QStringLiteral("--changes")});
        QCOMPARE(after.status, 0);
        QCOMPARE(after.out, QByteArray());
    }
}

// Looking at a list that does not exist succeeds with no output and must not create it, not even
// its folder.
void TestWatchMode::listingMakesNothing()
{
    for (const char *mode : {"--watched", "--changes"}) {
        const Run listed = run({QString::fromLatin1(mode)});
        QCOMPARE(listed.status, 0);
        QCOMPARE(listed.out, QByteArray());
        QCOMPARE(listed.err, QByteArray());
    }
    // Not being watched is status 1 even when there is no list at all.
    QCOMPARE(run({QStringLiteral("--unwatch"), QStringLiteral("ann@example.org")}).status, 1);
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("data"))));
}

// A row that --watch would not have written is named and never fetched,
// and a stray byte of an address is shown in the terminal's notation.
void TestWatchMode::plantedRowNeverAsked()
{
    FingerFixture ann;
    QVERIFY(ann.listen());
    ann.reply = "plan\n";
    FingerFixture intranet;
    QVERIFY(intranet.listen());
    const QByteArray address = "\xff" + addressAt("ann", ann.port());
    // The list is made by a watch of a plan that is gone again.
    const QString gone = QString::fromLatin1(addressAt("gone", closedPort()));
    // The closed port makes the fetch fail, hence 2, but the program has now made the file with
    // its tables. The --unwatch after it leaves the list empty for the planted rows.
    QCOMPARE(run({QStringLiteral("--watch"), gone}).status, 2);
    QCOMPARE(run({QStringLiteral("--unwatch"), gone}).status, 0);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("w"));
        db.setDatabaseName(dataFile());
        QVERIFY(db.open());
        QSqlQuery insert(db);
        QVERIFY(insert.prepare(QStringLiteral(
            "INSERT INTO plans (address, user, host, port, added) VALUES (?, ?, ?, ?, 0)")));
        // An address that is not UTF-8 is one the user may give all the same.
        insert.addBindValue(address);
        // The literal is in two parts because a hex escape takes every hex digit after it, and the
        // "a" of "ann" is one.
        insert.addBindValue(QByteArray("\xff"
                                       "ann"));
        insert.addBindValue(QByteArray("127.0.0.1"));
        insert.addBindValue(int(ann.port()));
        QVERIFY(insert.exec());
        insert.addBindValue(QByteArray("harmless@example.org"));
        // The address column looks ordinary while the user column, which would be sent, holds a
        // request of its own. This disagreement is what gets the row skipped.
        insert.addBindValue(QByteArray("GET /admin HTTP/1.0\r\nHost: intranet\r\n"));
        insert.addBindValue(QByteArray("127.0.0.1"));
        insert.addBindValue(int(intranet.port()));
        QVERIFY(insert.exec());
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("w"));
    }
    const Run listed = run({QStringLiteral("--watched")});
    QVERIFY2(listed.out.startsWith("  \\xFF" + addressAt("ann", ann.port()) + "  last checked"),
        listed.out.constData());
    // Just ann's row is listed; the skipped one is named on stderr.
    QCOMPARE(listed.out.count('\n'), 1);
    QVERIFY2(listed.err.contains("A row of the watch list is skipped: harmless@example.org: "),
        listed.err.constData());
    const Run changes = run({QStringLiteral("--changes")});
    QCOMPARE(changes.status, 0);
    QVERIFY(changes.err.contains("harmless@example.org"));
    QCOMPARE(intranet.connections, 0);
    // The one fetch is from --changes, as --watched asks no server.
    QCOMPARE(ann.connections, 1);
    // The byte is sent as it is; the \xFF notation is for display.
    QCOMPARE(ann.requests,
        QList<QByteArray>({QByteArray("\xff"
                                      "ann\r\n")}));
}

// Five hosts with three plans each are checked in one round, two of the hosts silent. The servers'
// counts show overlap between hosts and none within a host.
void TestWatchMode::roundAsksHostsAtOnceEachOneAtATime()
{
    std::vector<std::unique_ptr<CountingServer>> servers;
    for (int host = 2; host <= 6; ++host) {
        servers.push_back(
            std::make_unique<CountingServer>(QHostAddress(QStringLiteral("127.0.0.%1").arg(host))));
        if (!servers.back()->listening())
            QSKIP("no loopback address beside 127.0.0.1 here");
        servers.back()->start();
    }
    for (const auto &server : servers) {
        // Each --watch fetches once, so every server has 3 connections before the round.
        for (const char *user : {"a", "b", "c"})
            QCOMPARE(
                run({QStringLiteral("--watch"), QString::fromLatin1(server->address(user))}).status,
                0);
    }
    // Silent from here on, so that the first versions could still be stored.
    servers[3]->silent = true;
    servers[4]->silent = true;
    // Leaves the --watch runs out of the measurement.
    CountingServer::maxOpenOverAll = 0;
    const Run changes
        = run({QStringLiteral("--changes"), QStringLiteral("--timeout"), QStringLiteral("2")});
    QCOMPARE(changes.status, 2);
    // Hosts at once, each by one connection at a time.
    QVERIFY(CountingServer::maxOpenOverAll >= 2);
    for (const auto &server : servers)
        QCOMPARE(server->maxOpen, 1);
    // 3 connections from --watch and 3 from the round.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(servers[size_t(i)]->connections, 6);
    // A silent host is waited for once a round: its other plans fail with its reason.
    for (int i = 3; i < 5; ++i) {
        // 3 connections from --watch and 1 from the round, as the first timeout spares the other
        // two plans. All 3 still get an error line of their own.
        QCOMPARE(servers[size_t(i)]->connections, 4);
        QCOMPARE(changes.err.count(servers[size_t(i)]->address("") + ": "), 3);
    }
    // Two silent hosts with two plans each that were not asked make 4.
    QVERIFY2(changes.err.count("not asked: an earlier fetch from this host failed in this round "
                               "(")
            == 4,
        changes.err.constData());
}

void TestWatchMode::noiseRulesIgnoreTheirLines()
{
    FingerFixture ann;
    QVERIFY(ann.listen());
    ann.reply = "Updated: 10:00\nplan\n";
    const QString address = QString::fromLatin1(addressAt("ann", ann.port()));
    QCOMPARE(run({QStringLiteral("--watch"), address, QStringLiteral("--ignore"),
                     QStringLiteral("^Updated: ")})
                 .status,
        0);
    // Just the ignored line differs, so the round has nothing to show.
    ann.reply = "Updated: 11:00\nplan\n";
    const Run noise = run({QStringLiteral("--changes")});
    QCOMPARE(noise.status, 0);
    QCOMPARE(noise.out, QByteArray());
    // With a real change the diff still holds the noise line, so that patch takes it.
    ann.reply = "Updated: 12:00\nnew plan\n";
    // The old side still says 10:00 and not 11:00: a reply that differs by noise alone does not
    // replace the version changes are shown against.
    const Run changed = run({QStringLiteral("--changes")});
    QVERIFY2(changed.out.endsWith(
                 "@@ -1,2 +1,2 @@\n-Updated: 10:00\n-plan\n+Updated: 12:00\n+new plan\n"),
        changed.out.constData());
    // The open bracket is not closed, so the pattern can not be compiled.
    const Run refused = run({QStringLiteral("--watch"), address, QStringLiteral("--ignore=(")});
    QCOMPARE(refused.status, 2);
    QVERIFY2(refused.err.contains("is not a regular expression"), refused.err.constData());
    // --ignore is refused beside --watched.
    QCOMPARE(
        run({QStringLiteral("--watched"), QStringLiteral("--ignore"), QStringLiteral("x")}).status,
        2);
}

void TestWatchMode::exportImportAndFeed()
{
    FingerFixture ann;
    QVERIFY(ann.listen());
    ann.reply = "plan\n";
    const QString first = QString::fromLatin1(addressAt("ann", ann.port()));
    // Both plans are on the same server and differ by user, so a change of reply reaches both.
    const QString second = QString::fromLatin1(addressAt("bob", ann.port()));
    QCOMPARE(
        run({QStringLiteral("--watch"), first, QStringLiteral("--ignore=^Updated")}).status, 0);
    QCOMPARE(run({QStringLiteral("--watch"), second}).status, 0);
    const QString file = m_dir->filePath(QStringLiteral("list.opml"));
    QCOMPARE(run({QStringLiteral("--export-watched"), file}).status, 0);
    // Taken off after the export, so the import finds one plan to add and one that is there
    // already.
    QCOMPARE(run({QStringLiteral("--unwatch"), second}).status, 0);
    const Run imported = run({QStringLiteral("--import-watched=") + file});
    QCOMPARE(imported.status, 0);
    QCOMPARE(imported.err, QByteArray("1 plans added, 1 watched already.\n"));
    QVERIFY(run({QStringLiteral("--watched")}).out.contains(second.toLatin1()));
    // A change reaches the feed beside the list.
    ann.reply = "new plan\n";
    QCOMPARE(run({QStringLiteral("--changes")}).status, 0);
    const QByteArray feed = fileBytes(m_dir->filePath(QStringLiteral("data/tolvane/changes.atom")));
    QVERIFY2(feed.contains("<feed xmlns=\"http://www.w3.org/2005/Atom\">"), feed.constData());
    // One entry although both plans now answer "new plan": the imported one had no earlier version
    // to differ from.
    QCOMPARE(feed.count("<entry>"), 1);
    QVERIFY(feed.contains(first.toLatin1() + " changed its plan"));
}

void TestWatchMode::gopherSelectorSent_data()
{
    QTest::addColumn<QString>("path"); // after gopher://127.0.0.1:PORT
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    // The 1 after the first slash is the item type and is not sent; the rest is the selector. An
    // empty path asks for the root menu by an empty line.
    QTest::newRow("a phlog") << "/1/phlog" << QByteArray("/phlog\r\n") << 0;
    QTest::newRow("the root menu") << "" << QByteArray("\r\n") << 0;
    // %0D%0A stands for a line break, which would put a second line into the request. The address
    // is refused before a connection is made.
    QTest::newRow("an escaped line break is refused") << "/0/x%0D%0AGET /" << QByteArray() << 2;
}

void TestWatchMode::gopherSelectorSent()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    FingerFixture gopher;
    QVERIFY(gopher.listen());
    gopher.reply = "iwelcome\tfake\t(NULL)\t0\r\n.\r\n";
    // The path is added after arg() has run, so its percent signs are not taken for place markers.
    const Run watched = run({QStringLiteral("--watch"),
        QStringLiteral("gopher://127.0.0.1:%1").arg(gopher.port()) + path});
    QCOMPARE(watched.status, status);
    // An empty expected request means that nothing was sent at all; the root menu's is a line
    // break and so not empty.
    QCOMPARE(
        gopher.requests, request.isEmpty() ? QList<QByteArray>() : QList<QByteArray>({request}));
}

// Runs without a display, but with the application object that sockets, processes and timers need.
QTEST_GUILESS_MAIN(TestWatchMode)
#include "tst_watchmode.moc"
