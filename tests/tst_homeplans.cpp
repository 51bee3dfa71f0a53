// The plans of a host with many users: each rule that lets a login's ~/.plan
// out or holds it back, the names of the server directory tied to their
// owners, the requests that never reach the password database, a user who
// swaps ~/.plan for another's file while it is served, and the window's
// server answering so. The logins are a table of the test's own, their homes
// and files made by the test and given to made-up users, which needs root.
#include "server/DirectoryHandle.h"
#include "server/HomePlans.h"
#include "server/PlanFile.h"
#include "server/RequestReader.h"
#include "tst_fingerserver_support.h"
#include "tst_swaprace.h"

#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t Ann = 64201;
constexpr uid_t Bob = 64202;

const QByteArray AnnPlan = "Ann is in.\r\n";
const QByteArray BobPublic = "BOB'S OWN\r\n";

} // namespace

class TestHomePlans : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void rules_data();
    void rules();
    void swappedPlanSendsNothingOfAnother();
    void windowServerAnswersFromHomes();

private:
    QByteArray at(const QByteArray &relative) const { return m_root + '/' + relative; }
    void write(const QByteArray &relative, const QByteArray &bytes, uid_t owner, mode_t mode);
    void symlinkAs(const QByteArray &target, const QByteArray &relative, uid_t owner);
    void makeHome(const QByteArray &relative, uid_t owner, mode_t mode);
    // Changes the published layout as the row names it.
    void apply(const QString &change);
    HomePlans homePlans();

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_startDirectory = QDir::currentPath();
    QByteArray m_root;
    QMap<QByteArray, LoginEntry> m_logins;
    int m_lookups = 0;
};

void TestHomePlans::write(
    const QByteArray &relative, const QByteArray &bytes, uid_t owner, mode_t mode)
{
    QFile file(QFile::decodeName(at(relative)));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();
    QCOMPARE(::chown(at(relative).constData(), owner, owner), 0);
    QCOMPARE(::chmod(at(relative).constData(), mode), 0);
}

void TestHomePlans::symlinkAs(const QByteArray &target, const QByteArray &relative, uid_t owner)
{
    QCOMPARE(::symlink(target.constData(), at(relative).constData()), 0);
    QCOMPARE(::lchown(at(relative).constData(), owner, owner), 0);
}

void TestHomePlans::makeHome(const QByteArray &relative, uid_t owner, mode_t mode)
{
    QCOMPARE(::mkdir(at(relative).constData(), mode), 0);
    QCOMPARE(::chown(at(relative).constData(), owner, owner), 0);
    QCOMPARE(::chmod(at(relative).constData(), mode), 0);
}

// The published layout: ann and bob each publish a plan from a home of 711;
// bob also has a file for everyone and a private one; the server directory
// (root's) holds the defaults and a plan that bob put there under a name that
// is no login. "defaults" is a login too, as a careless admin might make it.
void TestHomePlans::init()
{
    if (::geteuid() != 0)
        QSKIP("the logins' files belong to made-up users, which only root can give");
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_root = QFile::encodeName(m_dir->path());
    QCOMPARE(::chmod(m_root.constData(), 0755), 0);
    QCOMPARE(::mkdir(at("home").constData(), 0755), 0);
    makeHome("home/ann", Ann, 0711);
    write("home/ann/.plan", AnnPlan, Ann, 0644);
    write("home/ann/notes", "Ann's notes.\r\n", Ann, 0644);
    makeHome("home/bob", Bob, 0711);
    write("home/bob/.plan", "Bob is out.\r\n", Bob, 0644);
    write("home/bob/public", BobPublic, Bob, 0644);
    write("home/bob/private", "BOB'S SECRET\r\n", Bob, 0600);
    QCOMPARE(::mkdir(at("plans").constData(), 0755), 0);
    write("plans/defaults.pln", "Defaults.\r\n", 0, 0644);
    write("plans/carol.pln", "Carol, by bob.\r\n", Bob, 0644);
    m_logins = {
        {"ann", {Ann, at("home/ann")}},
        {"bob", {Bob, at("home/bob")}},
        {"defaults", {Bob, at("home/bob")}},
    };
    m_lookups = 0;
}

// A row that looks a relative home up from the test's directory leaves it.
void TestHomePlans::cleanup()
{
    QDir::setCurrent(m_startDirectory);
}

HomePlans TestHomePlans::homePlans()
{
    return HomePlans([this](const QByteArray &name) -> std::optional<LoginEntry> {
        ++m_lookups;
        const auto found = m_logins.constFind(name);
        if (found == m_logins.constEnd())
            return std::nullopt;
        return *found;
    });
}

void TestHomePlans::apply(const QString &change)
{
    const QByteArray plan = at("home/ann/.plan");
    if (change == QLatin1String("plan not readable by others")) {
        QCOMPARE(::chmod(plan.constData(), 0640), 0);
    } else if (change == QLatin1String("plan writable by the group")) {
        QCOMPARE(::chmod(plan.constData(), 0664), 0);
    } else if (change == QLatin1String("plan writable by others")) {
        QCOMPARE(::chmod(plan.constData(), 0646), 0);
    } else if (change == QLatin1String("plan of another owner")) {
        QCOMPARE(::chown(plan.constData(), Bob, Bob), 0);
    } else if (change == QLatin1String("plan a directory")) {
        QCOMPARE(::unlink(plan.constData()), 0);
        makeHome("home/ann/.plan", Ann, 0755);
    } else if (change == QLatin1String("plan a pipe")) {
        QCOMPARE(::unlink(plan.constData()), 0);
        QCOMPARE(::mkfifo(plan.constData(), 0644), 0);
        QCOMPARE(::chown(plan.constData(), Ann, Ann), 0);
    } else if (change == QLatin1String("no plan")) {
        QCOMPARE(::unlink(plan.constData()), 0);
    } else if (change == QLatin1String(".nofinger file")) {
        write("home/ann/.nofinger", "", Ann, 0600);
    } else if (change == QLatin1String(".nofinger directory")) {
        makeHome("home/ann/.nofinger", Ann, 0700);
    } else if (change == QLatin1String(".nofinger dangling link")) {
        symlinkAs("nowhere", "home/ann/.nofinger", Ann);
    } else if (change == QLatin1String("home of another owner")) {
        QCOMPARE(::chown(at("home/ann").constData(), Bob, Bob), 0);
    } else if (change == QLatin1String("home closed to others")) {
        QCOMPARE(::chmod(at("home/ann").constData(), 0710), 0);
    } else if (change == QLatin1String("home a link to the login's directory")) {
        QCOMPARE(::rename(at("home/ann").constData(), at("ann-elsewhere").constData()), 0);
        symlinkAs(at("ann-elsewhere"), "home/ann", 0);
    } else if (change == QLatin1String("home a link to another's home")) {
        QCOMPARE(::rename(at("home/ann").constData(), at("ann-elsewhere").constData()), 0);
        symlinkAs(at("home/bob"), "home/ann", 0);
    } else if (change == QLatin1String("home missing")) {
        m_logins["ann"].home = at("home/nobody");
    } else if (change == QLatin1String("home relative")) {
        QVERIFY(QDir::setCurrent(QFile::decodeName(m_root)));
        m_logins["ann"].home = "home/ann";
    } else if (change == QLatin1String("own link to own file")) {
        QCOMPARE(::unlink(plan.constData()), 0);
        symlinkAs("notes", "home/ann/.plan", Ann);
    } else if (change == QLatin1String("own link to own private file")) {
        QCOMPARE(::chmod(at("home/ann/notes").constData(), 0600), 0);
        QCOMPARE(::unlink(plan.constData()), 0);
        symlinkAs("notes", "home/ann/.plan", Ann);
    } else if (change == QLatin1String("own link to another's file")) {
        QCOMPARE(::unlink(plan.constData()), 0);
        symlinkAs(at("home/bob/public"), "home/ann/.plan", Ann);
    } else if (change == QLatin1String("another's link to own file")) {
        QCOMPARE(::unlink(plan.constData()), 0);
        symlinkAs("notes", "home/ann/.plan", Bob);
    } else if (change == QLatin1String("hard link of another's file")) {
        QCOMPARE(::unlink(plan.constData()), 0);
        QCOMPARE(::link(at("home/bob/public").constData(), plan.constData()), 0);
    } else if (change == QLatin1String("directory plan of the login")) {
        QCOMPARE(::unlink(plan.constData()), 0);
        write("plans/ann.pln", "Ann, in the directory.\r\n", Ann, 0644);
    } else if (change == QLatin1String("directory plan of another")) {
        QCOMPARE(::unlink(plan.constData()), 0);
        write("plans/ann.pln", "Ann, by bob.\r\n", Bob, 0644);
    } else if (change == QLatin1String("directory plan beside the home plan")) {
        write("plans/ann.pln", "Ann, in the directory.\r\n", Ann, 0644);
    } else if (change == QLatin1String("directory plan and .nofinger")) {
        QCOMPARE(::unlink(plan.constData()), 0);
        write("plans/ann.pln", "Ann, in the directory.\r\n", Ann, 0644);
        write("home/ann/.nofinger", "", Ann, 0600);
    } else {
        QVERIFY2(change.isEmpty(), qPrintable(change));
    }
}

void TestHomePlans::rules_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("answer"); // empty: no file to send
    const QByteArray ann = "ann\r\n";
    const QByteArray dirAnn = "Ann, in the directory.\r\n";
    QTest::newRow("published") << QString() << ann << AnnPlan;
    QTest::newRow("verbose") << QString() << QByteArray("/W ann\r\n") << AnnPlan;
    for (const char *change :
        {"plan not readable by others", "plan writable by the group", "plan writable by others",
            "plan of another owner", "plan a directory", "plan a pipe", "no plan", ".nofinger file",
            ".nofinger directory", ".nofinger dangling link", "home of another owner",
            "home closed to others", "home a link to another's home", "home missing",
            "home relative", "own link to own private file", "own link to another's file",
            "another's link to own file", "hard link of another's file",
            "directory plan of another", "directory plan and .nofinger"})
        QTest::newRow(change) << QString::fromLatin1(change) << ann << QByteArray();
    QTest::newRow("home a link to the login's directory")
        << QStringLiteral("home a link to the login's directory") << ann << AnnPlan;
    QTest::newRow("own link to own file")
        << QStringLiteral("own link to own file") << ann << QByteArray("Ann's notes.\r\n");
    QTest::newRow("directory plan of the login")
        << QStringLiteral("directory plan of the login") << ann << dirAnn;
    QTest::newRow("home plan before the directory's")
        << QStringLiteral("directory plan beside the home plan") << ann << AnnPlan;
    // Names that are no login keep the directory's rule, whoever owns the file.
    QTest::newRow("no login") << QString() << QByteArray("carol\r\n")
                              << QByteArray("Carol, by bob.\r\n");
    QTest::newRow("no login, no file") << QString() << QByteArray("zed\r\n") << QByteArray();
    QTest::newRow("empty request")
        << QString() << QByteArray("\r\n") << QByteArray("Defaults.\r\n");
    QTest::newRow("verbose empty request")
        << QString() << QByteArray("/W\r\n") << QByteArray("Defaults.\r\n");
    QTest::newRow("login named defaults")
        << QString() << QByteArray("defaults\r\n") << QByteArray("Bob is out.\r\n");
    QTest::newRow("path step") << QString() << QByteArray("../home/ann/.plan\r\n") << QByteArray();
    QTest::newRow("nul") << QString() << QByteArray("ann\0x\r\n", 7) << QByteArray();
    QTest::newRow("longer than 255")
        << QString() << QByteArray("ann") + QByteArray(252, ' ') + "\r\n"
        << QByteArray();
}

void TestHomePlans::rules()
{
    QFETCH(QString, change);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, answer);
    apply(change);
    const ShortText fullRequest(request);
    const ShortText planPath = RequestReader::PlanFilePath(ShortText(at("plans")), fullRequest);
    const HomePlans homes = homePlans();
    DirectoryHandle directory;
    PlanFile plan;
    const bool opened = homes.open(fullRequest, planPath, directory, plan);
    QCOMPARE(opened, !answer.isEmpty());
    QCOMPARE(plan.isOpen(), opened);
    if (opened) {
        QByteArray bytes(int(plan.size()), '\0');
        QCOMPARE(plan.readAt(0, bytes.data(), bytes.size()), plan.size());
        QCOMPARE(bytes, answer);
    }
    // A request that names no plan file never reaches the password database.
    if (planPath.isEmpty())
        QCOMPARE(m_lookups, 0);
}

// Ann swaps her ~/.plan, with rename() alone, between her own file, a link of
// hers to bob's public file and a hard link of that file, while the server
// opens and reads it: whatever moment the swap hits, the answer is ann's plan
// or nothing, never a byte of bob's.
void TestHomePlans::swappedPlanSendsNothingOfAnother()
{
    const QByteArray plan = at("home/ann/.plan");
    const QByteArray own = at("home/ann/own");
    const QByteArray swapLink = at("home/ann/swap-link");
    const QByteArray swapHard = at("home/ann/swap-hard");
    const QByteArray swapOwn = at("home/ann/swap-own");
    QCOMPARE(::rename(plan.constData(), own.constData()), 0);
    QCOMPARE(::link(own.constData(), plan.constData()), 0);
    const HomePlans homes = homePlans();
    const ShortText request("ann\r\n");
    const ShortText planPath = RequestReader::PlanFilePath(ShortText(at("plans")), request);
    DirectoryHandle directory;
    // A step that fails leaves the name as it was; the next round goes on.
    const SwapRaceCount count = raceSwaps(
        [&] {
            if (::symlink(at("home/bob/public").constData(), swapLink.constData()) == 0
                && ::lchown(swapLink.constData(), Ann, Ann) == 0)
                ::rename(swapLink.constData(), plan.constData());
            if (::link(at("home/bob/public").constData(), swapHard.constData()) == 0)
                ::rename(swapHard.constData(), plan.constData());
            if (::link(own.constData(), swapOwn.constData()) == 0)
                ::rename(swapOwn.constData(), plan.constData());
        },
        [&](PlanFile &opened) { return homes.open(request, planPath, directory, opened); },
        AnnPlan);
    qInfo("%d answers not ann's own in %d over 2 s", count.wrong, count.answers);
    QCOMPARE(count.wrong, 0);
    QVERIFY(count.answers > 0);
}

// The server the window runs (and --serve) takes the mode as a field: a login's
// plan from the home, a hidden one with the no-file line, one log line each.
void TestHomePlans::windowServerAnswersFromHomes()
{
    ServerFixture fixture;
    QVERIFY(fixture.start());
    fixture.writePlan(QStringLiteral("ann.pln"), "Ann, in the directory.\r\n");
    fixture.server->ServeHomes = true;
    fixture.server->Homes = homePlans();
    write("home/bob/.nofinger", "", Bob, 0644);
    const QList<std::pair<QByteArray, QByteArray>> asked = {
        {"ann\r\n", AnnPlan},
        {"bob\r\n", FingerServer::NoFileAnswer.toByteArray()},
        {"zed\r\n", FingerServer::NoFileAnswer.toByteArray()},
    };
    for (const auto &[request, answer] : asked) {
        Client client(fixture.port);
        client.send(request);
        QTRY_VERIFY_WITH_TIMEOUT(client.closed, 10000);
        QCOMPARE(client.received, answer);
    }
    const QList<QByteArray> lines = fixture.logLines();
    QCOMPARE(lines.size(), asked.size());
    QVERIFY2(lines.at(1).endsWith(". Looking at bob.\r"), lines.at(1).constData());
    QVERIFY2(lines.at(2).endsWith(". Looking at zed.\r"), lines.at(2).constData());
}

QTEST_GUILESS_MAIN(TestHomePlans)
#include "tst_homeplans.moc"
