/*
 * Tests the watch list's storage and address parsing directly, with neither the program nor a
 * network. A test adds a plan, records replies or failures for its id, marks versions as seen, and
 * reads the state back, often through a second WatchStore so that it comes from the disk. Files of
 * other origin are made through separate SQLite connections or plain writes, and the store must
 * then refuse the file with a WatchStoreError, or skip the row, and leave the contents as they
 * were. All paths lie in a temporary folder that init() renews for each test.
 */
#include "tst_savedenvironment.h"
#include "watch/WatchSchema.h"
#include "watch/WatchStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace {

// Drops the parser's ok flag, so it is for texts that are known to parse.
WatchAddress addressOf(const char *text)
{
    return ParseWatchAddress(text).address;
}

// A missing or unreadable file gives empty bytes too, so a test that compares before and after has
// to rule out empty first.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed check leaves just this helper: the calling test is marked as failed but goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A second connection to the file, as another program would hold it.
class OtherConnection
{
public:
    // The connection has one fixed name, so just one object of this class may exist at a time. If
    // the file can not be opened, the first exec() returns false.
    explicit OtherConnection(const QString &path)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name());
        db.setDatabaseName(path);
        db.open();
    }
    ~OtherConnection()
    {
        {
            // The handle lives in a block of its own because Qt wants no handle left when the
            // connection is removed. The false keeps a closed connection from being opened again.
            QSqlDatabase db = QSqlDatabase::database(name(), false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name());
    }
    bool exec(const QString &statement)
    {
        // The query ends with the call, so no statement stays active and holds a lock between
        // calls.
        QSqlQuery query(QSqlDatabase::database(name(), false));
        return query.exec(statement);
    }

private:
    static QString name() { return QStringLiteral("other"); }
};

} // namespace

class TestWatchStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void addressesNameOnePlan_data();
    void addressesNameOnePlan();
    void versionsKeptAsReceived();
    void atMostTwentyVersionsAndTheSeenOne();
    void longReplyKeptCut();
    void changeSeenAndUnseen();
    void olderSchemaBroughtUpToDate();
    void refusedFileLeftAsItWas_data();
    void refusedFileLeftAsItWas();
    void lockedDatabaseSaysSo();
    void settingsKept();
    void onlyTheUsersOwnList_data();
    void onlyTheUsersOwnList();
    void rowsCheckedAsNewAddresses_data();
    void rowsCheckedAsNewAddresses();
    void openingAnAbsentListMakesNothing();
    void noPlaceForTheList();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    // The tolvane folder does not exist at first: the store makes it, or the test does before it
    // writes a file by itself.
    QString path() const { return m_dir->filePath(QStringLiteral("tolvane/watch.sqlite")); }
};

void TestWatchStore::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestWatchStore::addressesNameOnePlan_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<bool>("same");
    // The case of the host does not count.
    QTest::newRow("user@host and finger://host/user")
        << QByteArray("ann@Example.org") << QByteArray("finger://example.org/ann") << true;
    QTest::newRow("the port 79 named")
        << QByteArray("ann@example.org") << QByteArray("ann@example.org:79") << true;
    QTest::newRow("another port") << QByteArray("ann@example.org")
                                  << QByteArray("finger://example.org:7979/ann") << false;
    QTest::newRow("IPv6 in brackets")
        << QByteArray("ann@[::1]:7979") << QByteArray("finger://[::1]:7979/ann") << true;
    // The user, unlike the host, is compared with its case.
    QTest::newRow("another user") << QByteArray("ann@example.org") << QByteArray("Ann@example.org")
                                  << false;
    // The 1 and the 0 are item types, which are left out of the compare, and 70 is gopher's own
    // port.
    QTest::newRow("gopher: the type is not asked, port 70 unless named")
        << QByteArray("gopher://Example.org/1/phlog")
        << QByteArray("gopher://example.org:70/0/phlog") << true;
    // A gopher selector is kept as the user, so a finger address with that user on port 70 sends
    // the same line to the same place.
    QTest::newRow("gopher: the selector is the line finger would send")
        << QByteArray("gopher://example.org/0/phlog") << QByteArray("/phlog@example.org:70")
        << true;
    // The type 0 is cut off and leaves "ann" for both, so port 70 against 79 is the whole
    // difference.
    QTest::newRow("gopher and finger on their own ports")
        << QByteArray("gopher://example.org/0ann") << QByteArray("ann@example.org") << false;
}

// Adds both addresses to one store. add() gives no id for a plan that is watched already, so its
// second result tells whether the two are the same plan.
void TestWatchStore::addressesNameOnePlan()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(bool, same);
    const WatchAddressParse a = ParseWatchAddress(first);
    const WatchAddressParse b = ParseWatchAddress(second);
    QVERIFY2(a.ok && b.ok, qPrintable(a.error + b.error));
    WatchStore store(path());
    QVERIFY(store.add(a.address, QDateTime::currentDateTime()));
    QCOMPARE(!store.add(b.address, QDateTime::currentDateTime()), same);
    QCOMPARE(store.plans().size(), same ? 1 : 2);
    // The first spelling stays, whether or not the second was taken as the same plan.
    QCOMPARE(store.plans().front().address, first);
}

void TestWatchStore::versionsKeptAsReceived()
{
    // The length is given because the text begins with a null byte; without it the array would be
    // empty.
    const QByteArray binary("\x00\xff\xfe\r\n\x1b[2Jplan\r\n", 14);
    {
        WatchStore store(path());
        const qint64 id = *store.add(addressOf("ann@example.org"), QDateTime::currentDateTime());
        store.recordReply(id, "first\n", false, QDateTime::currentDateTime());
        store.recordReply(id, binary, false, QDateTime::currentDateTime());
        // The same bytes again are no new version.
        QVERIFY(!store.recordReply(id, binary, false, QDateTime::currentDateTime()).newVersion);
    }
    // The first store is closed by now, so this reads what reached the disk.
    WatchStore reopened(path());
    const QList<PlanVersion> versions = reopened.versions(reopened.plans().front().id);
    QCOMPARE(versions.size(), 2);
    // Versions come newest first.
    QCOMPARE(versions[0].reply, binary);
    QCOMPARE(versions[1].reply, QByteArray("first\n"));
}

// The store keeps the newest 20 versions, and the seen one beyond them, since changes are shown
// against it.
void TestWatchStore::atMostTwentyVersionsAndTheSeenOne()
{
    WatchStore store(path());
    const qint64 id = *store.add(addressOf("ann@example.org"), QDateTime::currentDateTime());
    store.recordReply(id, "seen\n", false, QDateTime::currentDateTime());
    store.markSeen(id, QDateTime::currentDateTime());
    for (int i = 1; i <= 25; ++i)
        store.recordReply(id, QByteArray::number(i) + '\n', false, QDateTime::currentDateTime());
    const QList<PlanVersion> versions = store.versions(id);
    // 26 replies were recorded. 25 down to 6 are the newest 20, and "seen" is kept as number 21.
    QCOMPARE(versions.size(), WatchStore::MaxVersions + 1);
    QCOMPARE(versions.front().reply, QByteArray("25\n"));
    QCOMPARE(versions[WatchStore::MaxVersions - 1].reply, QByteArray("6\n"));
    QCOMPARE(versions.back().reply, QByteArray("seen\n"));
    // Once the newest is seen, the old seen one goes at the next reply.
    store.markSeen(id, QDateTime::currentDateTime());
    // Version 25 is the seen one now and lies within the newest 20, so nothing extra is kept: 26
    // down to 7 remain.
    store.recordReply(id, "26\n", false, QDateTime::currentDateTime());
    QCOMPARE(store.versions(id).size(), WatchStore::MaxVersions);
    QCOMPARE(store.versions(id).back().reply, QByteArray("7\n"));
}

void TestWatchStore::longReplyKeptCut()
{
    WatchStore store(path());
    const qint64 id = *store.add(addressOf("ann@example.org"), QDateTime::currentDateTime());
    // 10 bytes over the limit, which have to be gone from the stored reply.
    const QByteArray longReply(WatchStore::MaxReplyBytes + 10, 'x');
    store.recordReply(id, longReply, false, QDateTime::currentDateTime());
    const PlanVersion kept = store.versions(id).front();
    QCOMPARE(kept.reply.size(), WatchStore::MaxReplyBytes);
    QVERIFY(kept.cut);
    store.recordReply(id, "short\n", false, QDateTime::currentDateTime());
    // The mark belongs to the version and not to the plan, so a later short reply does not carry
    // it.
    QVERIFY(!store.versions(id).front().cut);
}

// Keeps two questions apart: whether the bytes are new, which makes a version, and whether the
// text changed, which makes the plan unseen.
void TestWatchStore::changeSeenAndUnseen()
{
    WatchStore store(path());
    const qint64 id = *store.add(addressOf("ann@example.org"), QDateTime::currentDateTime());
    RecordedReply baseline = store.recordReply(id, "one\n", false, QDateTime::currentDateTime());
    // The first reply has nothing to differ from, so it is no change.
    QVERIFY(!baseline.changed);
    store.markSeen(id, QDateTime::currentDateTime());
    QVERIFY(!store.plan(id)->unseen);
    QVERIFY(!store.plan(id)->lastChanged.isValid());

    // The bytes differ from "one\n" and are stored, but the line is the same apart from its
    // ending, so the plan stays seen.
    const RecordedReply lineEnds
        = store.recordReply(id, "one\r\n", false, QDateTime::currentDateTime());
    QVERIFY(lineEnds.newVersion);
    QVERIFY(!lineEnds.changed);
    QVERIFY(!store.plan(id)->unseen);

    const RecordedReply changed
        = store.recordReply(id, "two\n", false, QDateTime::currentDateTime());
    // The reply differs both from the one before it and from the version last seen.
    QVERIFY(changed.changed && changed.changedSinceSeen);
    QVERIFY(store.plan(id)->unseen);
    QVERIFY(store.plan(id)->lastChanged.isValid());
    // A failed fetch keeps the change and every version.
    store.recordFailure(id, QStringLiteral("Time out!"), QDateTime::currentDateTime());
    QVERIFY(store.plan(id)->unseen);
    QCOMPARE(store.plan(id)->lastError, QStringLiteral("Time out!"));
    // "one" with either line ending and "two"; the failure added none.
    QCOMPARE(store.versions(id).size(), 3);
    store.markSeen(id, QDateTime::currentDateTime());
    QVERIFY(!store.plan(id)->unseen);
    // Marking as seen moves the mark to the newest version.
    QCOMPARE(store.plan(id)->seenVersion, changed.versionId);
    QVERIFY(store.remove(id));
    // The second call finds no such plan and says so by false.
    QVERIFY(!store.remove(id));
    QVERIFY(store.plans().isEmpty());
}

// Builds a version 1 file by hand, opens it with the store, and checks that the old rows survive
// and the file carries the current version number.
void TestWatchStore::olderSchemaBroughtUpToDate()
{
    // SQLite makes a missing file but not a missing folder.
    QDir().mkpath(QFileInfo(path()).absolutePath());
    {
        OtherConnection older(path());
        for (const QString &statement : WatchSchema::createVersion1())
            QVERIFY(older.exec(statement));
        // Without this mark the store would refuse the file as another program's.
        QVERIFY(older.exec(
            QStringLiteral("PRAGMA application_id = %1").arg(WatchSchema::ApplicationId)));
        QVERIFY(older.exec(QStringLiteral("PRAGMA user_version = 1")));
        QVERIFY(older.exec(QStringLiteral("INSERT INTO plans (address, user, host, port, added) "
                                          "VALUES ('ann@old', 'ann', 'old', 79, 1)")));
        // The plan inserted just before is row 1 of its table. The blob holds the bytes of
        // "old\n", which are read back below.
        QVERIFY(older.exec(QStringLiteral(
            "INSERT INTO versions (plan_id, received, reply) VALUES (1, 2, x'6f6c640a')")));
    }
    WatchStore store(path());
    const QList<WatchedPlan> plans = store.plans();
    QCOMPARE(plans.size(), 1);
    QCOMPARE(plans.front().address, QByteArray("ann@old"));
    QCOMPARE(store.versions(plans.front().id).front().reply, QByteArray("old\n"));
    // Recording a failure and a setting shows that the upgraded file has the columns and tables
    // these writes need.
    store.recordFailure(plans.front().id, QStringLiteral("refused"), QDateTime::currentDateTime());
    QCOMPARE(store.plan(plans.front().id)->lastError, QStringLiteral("refused"));
    store.setSetting(QStringLiteral("k"), QStringLiteral("v"));
    OtherConnection check(path());
    // The connection is reached by the fixed name OtherConnection gives it. The store is still
    // open, so the new number was already written when the file was opened.
    QSqlQuery version(QSqlDatabase::database(QStringLiteral("other")));
    QVERIFY(version.exec(QStringLiteral("PRAGMA user_version")) && version.next());
    QCOMPARE(version.value(0).toInt(), WatchSchema::CurrentVersion);
}

void TestWatchStore::refusedFileLeftAsItWas_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("sql"); // run on a new SQLite file instead, when not empty
    QTest::addColumn<QString>("message");
    QTest::newRow("text file") << QByteArray("[parameters]\ntimeout=5\n") << QString()
                               << QStringLiteral("is not a Tolvane watch list");
    // The first 16 bytes are a right SQLite header and the rest is filler, so the damage shows
    // when the content is read and the message is another one.
    QTest::newRow("damaged SQLite file")
        << QByteArray("SQLite format 3\0", 16) + QByteArray(4000, '\x5a') << QString()
        << QStringLiteral("can not be used");
    // A sound database, but without the application id of a watch list.
    QTest::newRow("another program's database")
        << QByteArray() << QStringLiteral("CREATE TABLE notes (text TEXT)")
        << QStringLiteral("is not a Tolvane watch list");
    // The right id with a version above the current one: an older program must not touch what it
    // may not understand.
    QTest::newRow("a newer Tolvane's list")
        << QByteArray()
        << QStringLiteral("PRAGMA application_id = %1; PRAGMA user_version = 99")
               .arg(WatchSchema::ApplicationId)
        << QStringLiteral("newer Tolvane");
}

// Makes the file, keeps its bytes, and expects the constructor to throw and the bytes to be the
// same afterwards.
void TestWatchStore::refusedFileLeftAsItWas()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, sql);
    QFETCH(QString, message);
    QDir().mkpath(QFileInfo(path()).absolutePath());
    if (sql.isEmpty()) {
        writeFile(path(), contents);
    } else {
        OtherConnection other(path());
        // Split because a query of Qt's SQLite driver runs one statement at a time.
        for (const QString &statement : sql.split(QStringLiteral("; ")))
            QVERIFY(other.exec(statement));
    }
    const QByteArray before = fileBytes(path());
    // Two failed reads would both be empty and compare equal, so there must be something to
    // compare.
    QVERIFY(!before.isEmpty());
    try {
        WatchStore store(path());
        QFAIL("the file was taken as a watch list");
    } catch (const WatchStoreError &error) {
        QVERIFY2(error.message().contains(message), qPrintable(error.message()));
        QVERIFY(error.message().contains(path()));
    }
    QCOMPARE(fileBytes(path()), before);
    // A journal left behind would mean that a write had been begun on the refused file.
    QVERIFY(!QFile::exists(path() + QStringLiteral("-journal")));
}

void TestWatchStore::lockedDatabaseSaysSo()
{
    WatchStore store(path());
    const qint64 id = *store.add(addressOf("ann@example.org"), QDateTime::currentDateTime());
    store.recordReply(id, "kept\n", false, QDateTime::currentDateTime());
    OtherConnection other(path());
    // An exclusive transaction keeps the store's connection from writing until it ends.
    QVERIFY(other.exec(QStringLiteral("BEGIN EXCLUSIVE")));
    // Measures the wait of the store. Half of BusyTimeoutMs is enough below, so the test does not
    // hang on exact timing but still fails if the store gives up at once.
    QElapsedTimer waited;
    waited.start();
    try {
        store.recordReply(id, "new\n", false, QDateTime::currentDateTime());
        QFAIL("the write went through a lock");
    } catch (const WatchStoreError &error) {
        QVERIFY2(error.message().contains(QStringLiteral("in use by another Tolvane")),
            qPrintable(error.message()));
    }
    // It waited for the other one first.
    QVERIFY(waited.elapsed() >= WatchStore::BusyTimeoutMs / 2);
    // Releases the lock, so that the store can read again and show that the refused write left
    // nothing behind.
    QVERIFY(other.exec(QStringLiteral("ROLLBACK")));
    QCOMPARE(store.versions(id).size(), 1);
    QCOMPARE(store.versions(id).front().reply, QByteArray("kept\n"));
}

void TestWatchStore::settingsKept()
{
    {
        WatchStore store(path());
        // A key that was not set gives the default passed in.
        QCOMPARE(store.setting(QStringLiteral("checkminutes"), QStringLiteral("0")),
            QStringLiteral("0"));
        store.setSetting(QStringLiteral("checkminutes"), QStringLiteral("30"));
        // The second write replaces the first value.
        store.setSetting(QStringLiteral("checkminutes"), QStringLiteral("45"));
    }
    WatchStore reopened(path());
    QCOMPARE(reopened.setting(QStringLiteral("checkminutes")), QStringLiteral("45"));
}

// A list that someone else could have written is refused with the settings
// file's words, and left as it was.
void TestWatchStore::onlyTheUsersOwnList_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("message");
    QTest::newRow("others can write it") << "mode 0666"
                                         << "others can write it";
    // 0620 has the write bit for the group and none for others, which is enough to be refused.
    QTest::newRow("its group can write it") << "mode 0620"
                                            << "others can write it";
    QTest::newRow("another user's") << "owner"
                                    << "it belongs to another user";
    QTest::newRow("a link to a list") << "link"
                                      << "it is a symbolic link";
    // Whoever can write the folder can put another file in the list's place, whatever the mode of
    // the list itself.
    QTest::newRow("a folder others can write") << "folder"
                                               << "its folder";
    QTest::newRow("a pipe") << "pipe"
                            << "it is not a regular file";
}

// Makes a good list first, so that the one thing each row spoils is the reason for the refusal.
void TestWatchStore::onlyTheUsersOwnList()
{
    QFETCH(QString, how);
    QFETCH(QString, message);
    const QString real = m_dir->filePath(QStringLiteral("real.sqlite"));
    {
        WatchStore store(path());
        store.add(addressOf("ann@example.org"), QDateTime::currentDateTime());
    }
    // Moved aside so that a link or a pipe can take its name; the other rows move it back and
    // change its mode, owner or folder.
    QVERIFY(QFile::rename(path(), real));
    const QByteArray target = QFile::encodeName(path());
    if (how == QLatin1String("link")) {
        QVERIFY(::symlink(QFile::encodeName(real).constData(), target.constData()) == 0);
    } else if (how == QLatin1String("pipe")) {
        // Mode 0600 is private enough, so it is refused for being a pipe and not for its
        // permissions.
        QVERIFY(::mkfifo(target.constData(), 0600) == 0);
    } else {
        QVERIFY(QFile::rename(real, path()));
        // The text after "mode " is read as an octal number, so "mode 0620" gives the mode 0620.
        if (how.startsWith(QLatin1String("mode")))
            QVERIFY(::chmod(target.constData(), mode_t(how.sliced(5).toUInt(nullptr, 8))) == 0);
        else if (how == QLatin1String("owner") && ::chown(target.constData(), 65534, 65534) != 0)
            QSKIP("files can not be given to another user here");
        else if (how == QLatin1String("folder"))
            QVERIFY(::chmod(QFile::encodeName(QFileInfo(path()).path()).constData(), 0777) == 0);
    }
    // Opening a pipe to read waits for a writer, so the test itself must not read it.
    const bool pipe = how == QLatin1String("pipe");
    const QByteArray before
        = pipe ? QByteArray() : fileBytes(how == QLatin1String("link") ? real : path());
    try {
        WatchStore store(path());
        QFAIL("the list was used");
    } catch (const WatchStoreError &error) {
        QVERIFY2(error.message().contains(message), qPrintable(error.message()));
        QVERIFY(error.message().contains(path()));
    }
    // Behind a link it is the real file that has to stay the same.
    if (!pipe)
        QCOMPARE(fileBytes(how == QLatin1String("link") ? real : path()), before);
    QVERIFY(!QFile::exists(path() + QStringLiteral("-journal")));
}

// A row written by other means than the program's own is used only when its
// address would be taken from the user, and names the plan the row fetches.
void TestWatchStore::rowsCheckedAsNewAddresses_data()
{
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("named");
    // The address is a good one, but the user is not the one it names, so the row would send
    // something else than it shows.
    QTest::newRow("a request of its own in the user column")
        << QByteArray("ann@example.org") << QByteArray("GET /admin HTTP/1.0\r\nHost: intranet\r\n")
        << QByteArray("example.org") << 79 << "ann@example.org: the row asks another";
    // The address parses and the user agrees; host and port do not.
    QTest::newRow("another host than its address")
        << QByteArray("ann@example.org") << QByteArray("ann") << QByteArray("intranet") << 8080
        << "the row asks another";
    // The address itself is refused. The message shows its line break as ^M^J and its stray byte
    // as \xFF, so the raw bytes do not reach a terminal.
    QTest::newRow("an address that is no address")
        << QByteArray("GET /\r\n\xff@intranet") << QByteArray("GET /\r\n") << QByteArray("intranet")
        << 79 << "GET /^M^J\\xFF@intranet: ";
}

void TestWatchStore::rowsCheckedAsNewAddresses()
{
    QFETCH(QByteArray, address);
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, host);
    QFETCH(int, port);
    QFETCH(QString, named);
    qint64 good = 0;
    {
        WatchStore store(path());
        // An honest row, which has to stay usable beside the planted one. This store also makes
        // the file and its tables.
        good = *store.add(addressOf("bob@example.org"), QDateTime::currentDateTime());
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("w"));
        db.setDatabaseName(path());
        QVERIFY(db.open());
        QSqlQuery insert(db);
        QVERIFY(insert.prepare(QStringLiteral(
            "INSERT INTO plans (address, user, host, port, added) VALUES (?, ?, ?, ?, 0)")));
        // Bound in the order of the question marks: address, user, host, port.
        insert.addBindValue(address);
        insert.addBindValue(user);
        insert.addBindValue(host);
        insert.addBindValue(port);
        QVERIFY(insert.exec());
        const qint64 planted = insert.lastInsertId().toLongLong();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("w"));
        // Opened after the planting, so the row is met as one that was already in the file.
        WatchStore store(path());
        const QList<WatchedPlan> plans = store.plans();
        QCOMPARE(plans.size(), 1);
        QCOMPARE(plans.front().id, good);
        // The bad row is reported with its reason instead of making the whole list fail.
        QCOMPARE(store.skippedRows().size(), 1);
        QVERIFY2(
            store.skippedRows().front().contains(named), qPrintable(store.skippedRows().front()));
        // Asking for the row by its id must not get round the check that plans() makes.
        QVERIFY(!store.plan(planted));
    }
}

void TestWatchStore::openingAnAbsentListMakesNothing()
{
    // openExisting() gives nothing when there is no file, and makes neither the file nor its
    // folder.
    QVERIFY(!WatchStore::openExisting(path()));
    QVERIFY(!QFileInfo::exists(QFileInfo(path()).path()));
    {
        // The constructor, on the other hand, makes both.
        WatchStore made(path());
    }
    // Made for the user alone, whatever the umask.
    QCOMPARE(QFileInfo(path()).permissions()
            & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
        QFile::Permissions());
    QVERIFY(WatchStore::openExisting(path()));
}

void TestWatchStore::noPlaceForTheList()
{
    SavedEnvironment saved({"HOME", "XDG_DATA_HOME"});
    qunsetenv("HOME");
    // A relative path does not count as a data folder, and HOME is gone, so no place is left.
    qputenv("XDG_DATA_HOME", "relative/data");
    try {
        // It has to throw here; a made-up place would depend on the folder the program was started
        // in.
        WatchStore::defaultPath();
        QFAIL("a place was made up");
    } catch (const WatchStoreError &error) {
        QVERIFY2(error.message().contains(QStringLiteral("neither XDG_DATA_HOME nor HOME")),
            qPrintable(error.message()));
    }
}

QTEST_GUILESS_MAIN(TestWatchStore)
#include "tst_watchstore.moc"
