// tolvane --serve on a shared host of the test's own: a private mount and
// network namespace (unshare) in which a password file made by the test is
// bound over /etc/passwd, the logins' homes and files made by the test, the
// server started as an ordinary user on port 79 of the private loopback, and
// asked by Tolvane's client and by Debian's finger. Each rule of the logins'
// plans, a user who swaps ~/.plan for a link to another's file while being
// fingered, the server directory alone with serverhomes off, and the refusal
// to serve homes as root. Nothing of the machine's own users or homes is read
// or changed.
#include "tst_servesupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int ServerUid = 64300;
constexpr int RaceRounds = 60;

// A login of the test's host and what its plan is made of.
struct TestLogin
{
    const char *name;
    int uid;
};

const TestLogin Logins[] = {
    {"ann", 64301}, // publishes ~/.plan
    {"bob", 64302}, // ~/.plan for himself only (600), a public file beside it
    {"cat", 64303}, // publishes at home and in the server directory, and opts out (~/.nofinger)
    {"dan", 64304}, // ~/.plan the group may write
    {"eve", 64305}, // a home others may not pass through (700)
    {"fay", 64306}, // ~/.plan a link of hers to bob's public file
    {"gus", 64307}, // ~/.plan a link of his to his own file
    {"hal", 64308}, // a home that belongs to bob
    {"ivy", 64309}, // no ~/.plan; her own file in the server directory
    {"jon", 64310}, // no ~/.plan; bob's file under jon's name in the server directory
};

// Runs in the namespaces: $1 the test's directory, $2 tolvane, $3 the rounds of
// the race, then the names to ask.
const char Script[] = R"(set -u
T="$1"; TOLVANE="$2"; ROUNDS="$3"; shift 3
mount --bind "$T/passwd" /etc/passwd || exit 10
ip link set lo up || exit 11
# Port 79 for an ordinary user, in this network namespace only.
echo 79 >/proc/sys/net/ipv4/ip_unprivileged_port_start || exit 12
export XDG_CONFIG_HOME="$T/client" XDG_CONFIG_DIRS="$T/client" XDG_DATA_HOME="$T/client"
as() { uid="$1"; shift; setpriv --reuid="$uid" --regid="$uid" --clear-groups "$@"; }
serve() {
    cp "$T/$1.ini" "$T/srv/tolvane.ini"
    (cd "$T/srv" && exec env XDG_CONFIG_HOME="$T/srv/config" XDG_CONFIG_DIRS="$T/srv/config" \
        XDG_DATA_HOME="$T/srv/data" setpriv --reuid=64300 --regid=64300 --clear-groups \
        "$TOLVANE" --serve) 2>"$T/out/$1.err" &
    server=$!
    for _ in $(seq 400); do
        grep -q "Serving Finger" "$T/out/$1.err" && return 0
        kill -0 "$server" 2>/dev/null || return 1
        sleep 0.05
    done
    return 1
}
stop() { kill -TERM "$server"; wait "$server"; echo "$?" >"$T/out/$1.status"; cp "$T/srv/plans/tolvane.log" "$T/out/$1.log"; }
ask() {
    n=0
    for name in "$@"; do
        timeout 20 "$TOLVANE" --query "$name@127.0.0.1" >"$T/out/$mode-query-$n" 2>/dev/null
        timeout 20 finger "$name@127.0.0.1" >"$T/out/$mode-finger-$n" 2>/dev/null
        timeout 20 finger -l "$name@127.0.0.1" >"$T/out/$mode-fingerl-$n" 2>/dev/null
        n=$((n + 1))
    done
}
mode=homes
serve homes || exit 13
ask "$@"
# ann swaps her ~/.plan between her own file and a link of hers to bob's
# public file while she is fingered.
as 64301 sh -c 'cd "$1/home/ann" && while [ ! -e "$1/out/race-done" ]; do
    ln -sfn "$1/home/bob/public" .swap && mv -fT .swap .plan
    ln -f own .swap && mv -fT .swap .plan
done' swapper "$T" &
swapper=$!
for _ in $(seq "$ROUNDS"); do
    timeout 20 "$TOLVANE" --query "ann@127.0.0.1" >>"$T/out/race" 2>/dev/null
    echo "--" >>"$T/out/race"
done
touch "$T/out/race-done"
wait "$swapper"
stop homes
mode=plain
serve plain || exit 14
ask "$@"
stop plain
exit 0
)";

QByteArray noFileLine()
{
    return "Server is up. No file to send.";
}

} // namespace

class TestServeHomes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void answers_data();
    void answers();
    void swappedPlanSendsNothingOfAnother();
    void oneLogLinePerRequest();
    void refusedAsRoot();

private:
    QByteArray at(const QByteArray &relative) const { return m_root + '/' + relative; }
    bool write(const QByteArray &relative, const QByteArray &bytes, int owner, mode_t mode);
    bool makeDirectory(const QByteArray &relative, int owner, mode_t mode);
    bool makeHost();
    QByteArray output(const QString &mode, const QString &client, int index) const;

    QTemporaryDir m_dir;
    QByteArray m_root;
    // Why the host could not be made here; empty once it has been run.
    QString m_skipReason;
    QByteArrayList m_asked;
};

bool TestServeHomes::write(
    const QByteArray &relative, const QByteArray &bytes, int owner, mode_t mode)
{
    QFile file(QFile::decodeName(at(relative)));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()
        && (file.close(), ::chown(at(relative).constData(), uid_t(owner), gid_t(owner)) == 0)
        && ::chmod(at(relative).constData(), mode) == 0;
}

bool TestServeHomes::makeDirectory(const QByteArray &relative, int owner, mode_t mode)
{
    return ::mkdir(at(relative).constData(), mode) == 0
        && ::chown(at(relative).constData(), uid_t(owner), gid_t(owner)) == 0
        && ::chmod(at(relative).constData(), mode) == 0;
}

// The host: a password file of the test's logins (and root, with a home of
// its own here), their homes under home/, the server's directory srv/ with
// its plans, and the two settings files.
bool TestServeHomes::makeHost()
{
    QByteArray passwd = "root:x:0:0:root:" + at("roothome") + ":/bin/sh\n"
        + "tolsrv:x:" + QByteArray::number(ServerUid) + ':' + QByteArray::number(ServerUid)
        + "::" + at("srv") + ":/usr/sbin/nologin\n";
    for (const TestLogin &login : Logins) {
        passwd += QByteArray(login.name) + ":x:" + QByteArray::number(login.uid) + ':'
            + QByteArray::number(login.uid) + "::" + at("home/" + QByteArray(login.name))
            + ":/bin/sh\n";
    }
    const auto uidOf = [](const char *name) {
        for (const TestLogin &login : Logins) {
            if (qstrcmp(login.name, name) == 0)
                return login.uid;
        }
        return -1;
    };
    bool made = ::chmod(m_root.constData(), 0755) == 0 && write("passwd", passwd, 0, 0644)
        && makeDirectory("roothome", 0, 0700) && write("roothome/.plan", "ROOT\n", 0, 0644)
        && makeDirectory("home", 0, 0755) && makeDirectory("out", 0, 0755)
        && makeDirectory("client", 0, 0755);
    for (const TestLogin &login : Logins) {
        const QByteArray name(login.name);
        const int owner = name == "hal" ? uidOf("bob") : login.uid;
        made = made && makeDirectory("home/" + name, owner, name == "eve" ? 0700 : 0711);
    }
    const int bob = uidOf("bob");
    made = made && write("home/ann/.plan", "Ann is in.\n", uidOf("ann"), 0644)
        && write("home/ann/own", "Ann is in.\n", uidOf("ann"), 0644)
        && write("home/bob/.plan", "BOB PRIVATE\n", bob, 0600)
        && write("home/bob/public", "BOB PUBLIC\n", bob, 0644)
        && write("home/cat/.plan", "Cat is hidden.\n", uidOf("cat"), 0644)
        && write("home/cat/.nofinger", "", uidOf("cat"), 0644)
        && write("home/dan/.plan", "Dan's shared plan.\n", uidOf("dan"), 0664)
        && write("home/eve/.plan", "Eve is private.\n", uidOf("eve"), 0644)
        && ::symlink(at("home/bob/public").constData(), at("home/fay/.plan").constData()) == 0
        && ::lchown(at("home/fay/.plan").constData(), uid_t(uidOf("fay")), gid_t(uidOf("fay"))) == 0
        && write("home/gus/notes", "Gus, by a link.\n", uidOf("gus"), 0644)
        && ::symlink("notes", at("home/gus/.plan").constData()) == 0
        && ::lchown(at("home/gus/.plan").constData(), uid_t(uidOf("gus")), gid_t(uidOf("gus"))) == 0
        && write("home/hal/.plan", "Hal's plan in bob's home.\n", uidOf("hal"), 0644);
    made = made && makeDirectory("srv", ServerUid, 0755)
        && makeDirectory("srv/plans", ServerUid, 0755)
        && write("srv/plans/defaults.pln", "The host's defaults.\n", ServerUid, 0644)
        && write("srv/plans/info.pln", "About this host.\n", ServerUid, 0644)
        && write("srv/plans/cat.pln", "Cat is hidden here too.\n", uidOf("cat"), 0644)
        && write("srv/plans/ivy.pln", "Ivy, in the directory.\n", uidOf("ivy"), 0644)
        && write("srv/plans/jon.pln", "Jon, by bob.\n", bob, 0644);
    const QByteArray settings = "[parameters]\nserverpath=" + at("srv/plans") + "\nserveridle=10\n";
    return made && write("homes.ini", settings + "serverhomes=1\n", 0, 0644)
        && write("plain.ini", settings, 0, 0644);
}

void TestServeHomes::initTestCase()
{
    if (::geteuid() != 0) {
        m_skipReason = QStringLiteral("a private mount namespace and other users need root");
        return;
    }
    for (const char *tool : {"unshare", "setpriv", "ip", "finger", "timeout"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            m_skipReason = QStringLiteral("%1 is not installed").arg(QLatin1String(tool));
            return;
        }
    }
    if (QProcess::execute(QStringLiteral("unshare"),
            {QStringLiteral("--mount"), QStringLiteral("--net"), QStringLiteral("true")})
        != 0) {
        m_skipReason = QStringLiteral("no private namespaces here (unshare --mount --net failed)");
        return;
    }
    QVERIFY(m_dir.isValid());
    m_root = QFile::encodeName(m_dir.path());
    QVERIFY(makeHost());

    for (const TestLogin &login : Logins)
        m_asked << login.name;
    m_asked << "zed"
            << "info"
            << ""
            << "root"
            << "../srv/plans/info";
    QStringList arguments = {QStringLiteral("--mount"), QStringLiteral("--net"),
        QStringLiteral("--propagation"), QStringLiteral("private"), QStringLiteral("bash"),
        QStringLiteral("-c"), QString::fromUtf8(Script), QStringLiteral("script"),
        QFile::decodeName(m_root), QStringLiteral(TOLVANE_BINARY), QString::number(RaceRounds)};
    for (const QByteArray &name : std::as_const(m_asked))
        arguments << QString::fromUtf8(name);
    QProcess host;
    host.setProcessChannelMode(QProcess::ForwardedChannels);
    host.start(QStringLiteral("unshare"), arguments);
    QVERIFY(host.waitForStarted(10000));
    QVERIFY(host.waitForFinished(280000));
    QCOMPARE(host.exitStatus(), QProcess::NormalExit);
    QCOMPARE(host.exitCode(), 0);
    for (const char *mode : {"homes", "plain"}) {
        QFile status(QFile::decodeName(at("out/" + QByteArray(mode) + ".status")));
        QVERIFY(status.open(QIODevice::ReadOnly));
        QCOMPARE(status.readAll().trimmed(), QByteArray("0"));
    }
}

QByteArray TestServeHomes::output(const QString &mode, const QString &client, int index) const
{
    QFile file(
        QFile::decodeName(m_root) + QStringLiteral("/out/%1-%2-%3").arg(mode, client).arg(index));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no output)");
}

void TestServeHomes::answers_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("answer"); // empty: the no-file line
    const QList<std::pair<QByteArray, QByteArray>> homes = {
        {"ann", "Ann is in."},
        {"bob", ""},
        {"cat", ""},
        {"dan", ""},
        {"eve", ""},
        {"fay", ""},
        {"gus", "Gus, by a link."},
        {"hal", ""},
        {"ivy", "Ivy, in the directory."},
        {"jon", ""},
        {"zed", ""},
        {"info", "About this host."},
        {"", "The host's defaults."},
        {"root", ""},
        {"../srv/plans/info", ""},
    };
    for (const auto &[name, answer] : homes)
        QTest::addRow("homes: %s", name.constData()) << QStringLiteral("homes") << name << answer;
    // The server directory alone: no home is read, and names are no one's.
    const QList<std::pair<QByteArray, QByteArray>> plain = {
        {"ann", ""},
        {"gus", ""},
        {"ivy", "Ivy, in the directory."},
        {"jon", "Jon, by bob."},
        {"info", "About this host."},
        {"", "The host's defaults."},
    };
    for (const auto &[name, answer] : plain)
        QTest::addRow("plain: %s", name.constData()) << QStringLiteral("plain") << name << answer;
}

// Every answer held back is the very answer for a name nobody has, in each
// client: it tells neither which rule held it nor whether the login exists.
void TestServeHomes::answers()
{
    if (!m_skipReason.isEmpty())
        QSKIP(qPrintable(m_skipReason));
    QFETCH(QString, mode);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, answer);
    const int index = int(m_asked.indexOf(name));
    const int unknown = int(m_asked.indexOf("zed"));
    QVERIFY(index >= 0);
    for (const QString &client :
        {QStringLiteral("query"), QStringLiteral("finger"), QStringLiteral("fingerl")}) {
        const QByteArray received = output(mode, client, index);
        if (answer.isEmpty()) {
            QVERIFY2(received.contains(noFileLine()), received.constData());
            QCOMPARE(received, output(mode, client, unknown));
        } else {
            QVERIFY2(received.contains(answer), received.constData());
            QVERIFY2(!received.contains(noFileLine()), received.constData());
        }
        for (const char *foreign : {"BOB", "ROOT", "hidden", "shared", "private", "bob's home"})
            QVERIFY2(!received.contains(foreign), received.constData());
    }
}

void TestServeHomes::swappedPlanSendsNothingOfAnother()
{
    if (!m_skipReason.isEmpty())
        QSKIP(qPrintable(m_skipReason));
    QFile file(QFile::decodeName(at("out/race")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArrayList answers = file.readAll().split('\n');
    int own = 0;
    int none = 0;
    for (const QByteArray &received : answers) {
        // The client prints the server's line ends as they came.
        const QByteArray line = received.endsWith('\r') ? received.chopped(1) : received;
        if (line.isEmpty() || line == "--")
            continue;
        if (line == "Ann is in.")
            ++own;
        else if (line == noFileLine())
            ++none;
        else
            QFAIL(line.constData());
    }
    qInfo("%d of ann's own answers, %d no-file answers", own, none);
    QCOMPARE(own + none, RaceRounds);
}

// One line per request in the log's own form, whatever the answer, and
// the server ended by SIGTERM with status 0 (checked at the start).
void TestServeHomes::oneLogLinePerRequest()
{
    if (!m_skipReason.isEmpty())
        QSKIP(qPrintable(m_skipReason));
    for (const char *mode : {"homes", "plain"}) {
        QFile file(QFile::decodeName(at("out/" + QByteArray(mode) + ".log")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArrayList lines = file.readAll().split('\n');
        const qsizetype expected
            = 3 * m_asked.size() + (qstrcmp(mode, "homes") == 0 ? RaceRounds : 0);
        QCOMPARE(lines.size() - 1, expected);
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            QVERIFY2(lines.at(i).startsWith("Connection from ") && lines.at(i).endsWith(".\r"),
                lines.at(i).constData());
        }
        bool catLogged = false;
        for (const QByteArray &line : lines)
            catLogged = catLogged || line.endsWith(". Looking at cat.\r");
        QVERIFY(qstrcmp(mode, "plain") == 0 || catLogged);
    }
}

// As root the server refuses the mode before it touches the server directory
// or the log; the host of the other cases is not needed for that.
void TestServeHomes::refusedAsRoot()
{
    if (::geteuid() != 0)
        QSKIP("needs root");
    ServeRoot root;
    QVERIFY(root.isValid());
    QVERIFY(root.writeIni(0));
    QFile ini(root.filePath(QStringLiteral("tolvane.ini")));
    QVERIFY(ini.open(QIODevice::Append));
    ini.write("serverhomes=1\n");
    ini.close();
    QProcess serve;
    root.prepare(serve, root.environment());
    serve.start(QStringLiteral(TOLVANE_BINARY), {QStringLiteral("--serve")});
    QVERIFY(serve.waitForFinished(20000));
    QCOMPARE(serve.exitStatus(), QProcess::NormalExit);
    QCOMPARE(serve.exitCode(), 1);
    const QByteArray messages = serve.readAllStandardError();
    QVERIFY2(messages.contains("never runs as root"), messages.constData());
    QVERIFY(!QFile::exists(root.filePath(QStringLiteral("plans/tolvane.log"))));
}

QTEST_GUILESS_MAIN(TestServeHomes)
#include "tst_serve_homes.moc"
