#include "server/ConnectionTable.h"
#include "server/DirectoryHandle.h"
#include "server/PlanFile.h"
#include "tst_swaprace.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// A send as the socket would do it: takes up to capacity bytes; a capacity of
// -1 takes nothing and reports would-block. Once the script runs out, every
// send takes the whole chunk.
struct ScriptedSocket
{
    // One entry for each call of send(), in order.
    QList<int> capacities;
    // All bytes taken so far, in order, for comparison with the file.
    QByteArray received;
    int calls = 0;

    // Sets wouldBlock on each call, so no value is left over from the one before. With a capacity
    // of 700, a chunk of 2000 bytes is taken in part, 700 bytes, while one of 500 is taken whole.
    int send(const char *data, int count, bool &wouldBlock)
    {
        const int capacity = calls < capacities.size() ? capacities.at(calls) : count;
        ++calls;
        wouldBlock = capacity < 0;
        const int taken = wouldBlock ? 0 : qMin(capacity, count);
        received.append(data, taken);
        return taken;
    }
};

// Makes bytes in which a lost, repeated or misplaced piece shows. i * 7 alone would repeat every
// 256 bytes; the slowly growing i / 251 shifts each stretch against the one before. Byte 0 is 0
// and byte 1 is 7, but byte 256 is 1 and not 0 again.
QByteArray pattern(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 7 + i / 251);
    return bytes;
}

} // namespace

class TestPlanFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void opensRegularFile();
    void refusesWhatIsNoPlan_data();
    void refusesWhatIsNoPlan();
    void linkRule_data();
    void linkRule();
    void linkTargetIsNotOpenedUnlessRegular();
    void swappedLinkPublishesNothingElse();
    void linkOnTheWay_data();
    void linkOnTheWay();
    void noticesDeletedFile();
    void heldDirectoryFollowsItsPath_data();
    void heldDirectoryFollowsItsPath();
    void transferSendsEveryByteOnce_data();
    void transferSendsEveryByteOnce();
    void transferEndsWhenFileChanges_data();
    void transferEndsWhenFileChanges();
    void sendTakingNothingEndsTransfer();

private:
    // Returns the full path, or an empty string when the file could not be opened or not all bytes
    // were written; callers test for that.
    QString write(const QString &name, const QByteArray &bytes);
    ShortText path(const QString &name) const
    {
        return ShortText::fromString(m_dir->filePath(name));
    }

    std::unique_ptr<QTemporaryDir> m_dir;
};

// A new directory for each test and data row; assigning it deletes the previous one with its
// files.
void TestPlanFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// The name may lead into a subdirectory, which must exist already. The file closes on return, so
// its bytes are out of Qt's buffer when the plan is opened.
QString TestPlanFile::write(const QString &name, const QByteArray &bytes)
{
    QFile file(m_dir->filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return file.fileName();
}

// The three kinds of answer from readAt() are kept apart: a count of bytes, 0 at the end of the
// file, and -1 when no file is open.
void TestPlanFile::opensRegularFile()
{
    QVERIFY(!write(QStringLiteral("joe.pln"), "hello plan").isEmpty());
    PlanFile plan;
    QVERIFY(plan.open(path(QStringLiteral("joe.pln"))));
    QCOMPARE(plan.size(), 10);
    char buffer[8] = {};
    // Eight bytes are asked for, but the file has 10 and the read starts at 6, so 4 are left.
    QCOMPARE(plan.readAt(6, buffer, 8), 4);
    QCOMPARE(QByteArray(buffer, 4), QByteArray("plan"));
    QCOMPARE(plan.readAt(10, buffer, 8), 0);
    plan.close();
    QVERIFY(!plan.isOpen());
    QCOMPARE(plan.readAt(0, buffer, 8), -1);
}

void TestPlanFile::refusesWhatIsNoPlan_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << QStringLiteral("missing");
    QTest::newRow("directory") << QStringLiteral("directory");
    QTest::newRow("fifo") << QStringLiteral("fifo");
    QTest::newRow("link to device") << QStringLiteral("device");
    QTest::newRow("link to directory") << QStringLiteral("dirlink");
    QTest::newRow("dangling link") << QStringLiteral("dangling");
    QTest::newRow("link to a link") << QStringLiteral("chain");
    QTest::newRow("wildcard") << QStringLiteral("wildcard");
}

// Each row puts something under the name x.pln that is not a plan, or nothing at all for
// "missing", and open() must refuse it and hold nothing open. The device is /dev/zero, whose
// content never ends.
void TestPlanFile::refusesWhatIsNoPlan()
{
    QFETCH(QString, kind);
    const QByteArray name = m_dir->filePath(QStringLiteral("x.pln")).toUtf8();
    if (kind == QLatin1String("directory"))
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("x.pln")));
    else if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(name.constData(), 0600), 0); // opening it must not block
    else if (kind == QLatin1String("device"))
        QCOMPARE(::symlink("/dev/zero", name.constData()), 0);
    else if (kind == QLatin1String("dirlink"))
        QCOMPARE(::symlink(".", name.constData()), 0);
    else if (kind == QLatin1String("dangling"))
        QCOMPARE(::symlink("nowhere.pln", name.constData()), 0);
    else if (kind == QLatin1String("chain")) {
        // Whoever can replace the file a link names must not hand it on.
        QVERIFY(!write(QStringLiteral("real.txt"), "plan").isEmpty());
        // Two links in a row: x.pln names hop, and hop names a regular file. The last target would
        // be acceptable, so it is the second link that has to cause the refusal.
        QCOMPARE(
            ::symlink("real.txt", (m_dir->filePath(QStringLiteral("hop")).toUtf8()).constData()),
            0);
        QCOMPARE(::symlink("hop", name.constData()), 0);
    } else if (kind == QLatin1String("wildcard"))
        QVERIFY(!write(QStringLiteral("xy.pln"), "y").isEmpty()); // "x*" must not match it
    PlanFile plan;
    // The wildcard row asks for a name that does not exist literally but would match xy.pln as a
    // pattern.
    QVERIFY(!plan.open(path(
        kind == QLatin1String("wildcard") ? QStringLiteral("x*.pln") : QStringLiteral("x.pln"))));
    QVERIFY(!plan.isOpen());
    // The length is passed because a C string would end at the NUL, which would leave just "x". A
    // name with a NUL inside is refused in each row.
    QVERIFY(!plan.open(ShortText(QByteArray("x\0.pln", 6))));
}

void TestPlanFile::linkRule_data()
{
    // Owners: "me", "other" (another user), "root"; link empty: the plan file is
    // the file itself; file "system" is /etc/passwd; names: the file's links.
    QTest::addColumn<QString>("dirOwner");
    QTest::addColumn<QString>("linkOwner");
    QTest::addColumn<QString>("fileOwner");
    QTest::addColumn<int>("names");
    // The rows together give the rule. Through a link, the plan is served only if link and file
    // have the same owner and that owner is not root. Without a link, a user's file is served even
    // with a second name, while root's file needs a directory of root's and must have no other
    // name.
    QTest::addColumn<bool>("served");
    const QString me = QStringLiteral("me");
    const QString other = QStringLiteral("other");
    const QString root = QStringLiteral("root");
    QTest::newRow("plain file") << me << QString() << me << 1 << true;
    QTest::newRow("own link to own file") << me << me << me << 1 << true;
    // The owner of the directory does not count here, since link and file belong together.
    QTest::newRow("own link in another's directory") << other << me << me << 1 << true;
    QTest::newRow("link to another user's file") << me << me << other << 1 << false;
    QTest::newRow("another user's link to my file") << me << other << me << 1 << false;
    // /etc/passwd belongs to root and the link does not, so the owners differ whoever runs the
    // test.
    QTest::newRow("link to /etc/passwd") << me << me << QStringLiteral("system") << 1 << false;
    QTest::newRow("file with a second name") << me << QString() << me << 2 << true;
    QTest::newRow("root's file in root's directory") << root << QString() << root << 1 << true;
    QTest::newRow("root's file in a user's directory") << me << QString() << root << 1 << false;
    QTest::newRow("root's file with a second name") << root << QString() << root << 2 << false;
    // Having one owner throughout does not help when that owner is root.
    QTest::newRow("root's link to root's file") << root << root << root << 1 << false;
}

void TestPlanFile::linkRule()
{
    QFETCH(QString, dirOwner);
    QFETCH(QString, linkOwner);
    QFETCH(QString, fileOwner);
    QFETCH(int, names);
    QFETCH(bool, served);
    // As root the files are given to made-up users; otherwise only rows of the
    // running user's own files can be set up.
    const bool asRoot = ::geteuid() == 0;
    // As root, "me" is 65534 and "other" 65533, neither of them the user running the test: the
    // rule compares the owners found on the files. Without root each name but "root" means the
    // running user, which is why the rows with other owners are skipped below.
    const auto uidOf = [asRoot](const QString &owner) -> uid_t {
        if (owner == QLatin1String("root"))
            return 0;
        if (!asRoot)
            return ::geteuid();
        return owner == QLatin1String("me") ? 65534 : 65533;
    };
    // The "system" owner is not tested for, so that row also runs without root.
    for (const QString &owner : {dirOwner, linkOwner, fileOwner}) {
        if (!asRoot && (owner == QLatin1String("other") || owner == QLatin1String("root")))
            QSKIP("giving files to other users needs root");
    }
    const QByteArray dir = QFile::encodeName(m_dir->path());
    QByteArray file = QFile::encodeName(write(QStringLiteral("target.txt"), "plan"));
    // The real system file is only named, never changed: the chown is in the other branch.
    if (fileOwner == QLatin1String("system"))
        file = "/etc/passwd";
    else if (asRoot)
        QCOMPARE(::chown(file.constData(), uidOf(fileOwner), 0), 0);
    if (names == 2)
        QCOMPARE(::link(file.constData(), (dir + "/second.txt").constData()), 0);
    // Without a link the plan is target.txt itself, opened under its own name.
    QByteArray plan = file;
    if (!linkOwner.isEmpty()) {
        plan = dir + "/x.pln";
        QCOMPARE(::symlink(file.constData(), plan.constData()), 0);
        // lchown() changes the link; chown() would follow it and change the owner of the target.
        if (asRoot)
            QCOMPARE(::lchown(plan.constData(), uidOf(linkOwner), 0), 0);
    }
    if (asRoot)
        QCOMPARE(::chown(dir.constData(), uidOf(dirOwner), 0), 0);

    PlanFile opened;
    QCOMPARE(opened.open(ShortText(plan)), served);
    QCOMPARE(opened.isOpen(), served);
    if (served)
        QCOMPARE(opened.size(), 4);
}

// Opening a pipe for reading lets a writer that waits in its open go on: the
// plan behind a link must be judged without opening it.
void TestPlanFile::linkTargetIsNotOpenedUnlessRegular()
{
    const QByteArray fifo = QFile::encodeName(m_dir->filePath(QStringLiteral("pipe")));
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    const QByteArray plan = QFile::encodeName(m_dir->filePath(QStringLiteral("x.pln")));
    QCOMPARE(::symlink(fifo.constData(), plan.constData()), 0);
    // Written by the writer's thread and read by the test's, hence atomic.
    std::atomic<bool> writerOpened = false;
    std::thread writer([&] {
        // Opening a pipe for writing waits until somebody opens it for reading, so this call
        // returning is the sign that a reader came.
        const int fd = ::open(fifo.constData(), O_WRONLY | O_CLOEXEC);
        writerOpened = true;
        if (fd >= 0)
            ::close(fd);
    });

    QTest::qWait(200); // the writer waits in its open by now
    PlanFile opened;
    QVERIFY(!opened.open(ShortText(plan)));
    // Gives the writer time to return from its open, had open() above touched the pipe.
    QTest::qWait(300);
    // Taken before the test opens the pipe itself, because that too lets the writer through and
    // would spoil the answer.
    const bool openedByThePlan = writerOpened;
    // Lets the writer go on in any case.
    const int reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    writer.join();
    if (reader >= 0)
        ::close(reader);
    QVERIFY(!openedByThePlan);
}

// In a directory others can write, a neighbour can swap the server user's own
// link for one of theirs that names a private file of the server user, and
// back, with rename() alone. Whatever moment the swap hits, an answer is the
// plan or nothing, never the private file.
void TestPlanFile::swappedLinkPublishesNothingElse()
{
    if (::geteuid() != 0)
        QSKIP("a neighbour's link needs another owner, which only root can give");
    constexpr uid_t serverUser = 65534;
    constexpr uid_t neighbour = 65533;
    const QByteArray dir = QFile::encodeName(m_dir->path());
    const QByteArray own = QFile::encodeName(write(QStringLiteral("own.txt"), "own plan"));
    const QByteArray secret = QFile::encodeName(write(QStringLiteral("secret.txt"), "SECRET"));
    QCOMPARE(::chmod(secret.constData(), 0600), 0);
    const QByteArray plan = dir + "/x.pln";
    const QByteArray aside = dir + "/aside";
    const QByteArray swapIn = dir + "/swap";
    QCOMPARE(::symlink("own.txt", plan.constData()), 0);
    QCOMPARE(::symlink(secret.constData(), swapIn.constData()), 0);
    for (const QByteArray &file : {own, secret, plan})
        QCOMPARE(::lchown(file.constData(), serverUser, 0), 0);
    QCOMPARE(::lchown(swapIn.constData(), neighbour, 0), 0);

    const SwapRaceCount count = raceSwaps(
        [&] {
            ::rename(plan.constData(), aside.constData());
            ::rename(swapIn.constData(), plan.constData());
            ::rename(plan.constData(), swapIn.constData());
            ::rename(aside.constData(), plan.constData());
        },
        [&](PlanFile &opened) { return opened.open(ShortText(plan)); }, "own plan");
    qInfo("%d leaks in %d answers over 2 s", count.wrong, count.answers);
    QCOMPARE(count.wrong, 0);
    QVERIFY(count.answers > 0);
}

// The server user's link names a file through a directory of the shared plan
// directory. A neighbour who renames that directory away and puts a link of
// their own in its place to a private directory of the server user holding a
// file of the same name must not get that file served; a link on the way made
// by the link's owner or by root (as /var/run) is followed.
void TestPlanFile::linkOnTheWay_data()
{
    // The owner of pub, the link in the middle of the path.
    QTest::addColumn<QString>("wayOwner");
    QTest::addColumn<bool>("served");
    QTest::newRow("the link owner's own link") << QStringLiteral("me") << true;
    QTest::newRow("root's link") << QStringLiteral("root") << true;
    QTest::newRow("a neighbour's link") << QStringLiteral("other") << false;
}

// The plan is reached in two steps: x.pln names pub/plan.txt, and pub is itself a link to the
// directory private. The file, its directory and x.pln all belong to the server user, so the owner
// of pub alone decides the result.
void TestPlanFile::linkOnTheWay()
{
    QFETCH(QString, wayOwner);
    QFETCH(bool, served);
    const bool asRoot = ::geteuid() == 0;
    if (!asRoot && wayOwner != QLatin1String("me"))
        QSKIP("giving a link to another user needs root");
    // Without root the running user plays the server user, which is enough for the first row.
    const uid_t serverUser = asRoot ? 65534 : ::geteuid();
    const uid_t wayUid = wayOwner == QLatin1String("root") ? 0
        : wayOwner == QLatin1String("other")               ? 65533
                                                           : serverUser;
    const QByteArray dir = QFile::encodeName(m_dir->path());
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("private")));
    const QByteArray file = QFile::encodeName(write(QStringLiteral("private/plan.txt"), "PLAN"));
    QCOMPARE(::symlink("private", (dir + "/pub").constData()), 0);
    const QByteArray plan = dir + "/x.pln";
    QCOMPARE(::symlink("pub/plan.txt", plan.constData()), 0);
    if (asRoot) {
        for (const QByteArray &name : {file, dir + "/private", plan})
            QCOMPARE(::lchown(name.constData(), serverUser, 0), 0);
        // Applied to the link pub itself; the directory behind it keeps the server user as its
        // owner.
        QCOMPARE(::lchown((dir + "/pub").constData(), wayUid, 0), 0);
    }

    PlanFile opened;
    QCOMPARE(opened.open(ShortText(plan)), served);
    if (served)
        QCOMPARE(opened.size(), 4);
}

// On a POSIX system an open file outlives its name and could still be read, so stillExists()
// cannot conclude from the open descriptor that the file is still there.
void TestPlanFile::noticesDeletedFile()
{
    const QString file = write(QStringLiteral("joe.pln"), "abc");
    PlanFile plan;
    QVERIFY(plan.open(path(QStringLiteral("joe.pln"))));
    QVERIFY(plan.stillExists());
    QVERIFY(QFile::remove(file));
    QVERIFY(!plan.stillExists());
}

void TestPlanFile::heldDirectoryFollowsItsPath_data()
{
    QTest::addColumn<QString>("inItsPlace"); // empty: nothing
    QTest::addColumn<QByteArray>("served"); // empty: no plan
    QTest::newRow("another directory") << QStringLiteral("directory") << QByteArray("new plan");
    QTest::newRow("nothing") << QString() << QByteArray();
    QTest::newRow("a file") << QStringLiteral("file") << QByteArray();
}

// The directory handle kept between requests is not the directory served
// once its path names something else: a moved or replaced directory is
// followed by the next request.
void TestPlanFile::heldDirectoryFollowsItsPath()
{
    QFETCH(QString, inItsPlace);
    QFETCH(QByteArray, served);
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("plans")));
    QVERIFY(!write(QStringLiteral("plans/joe.pln"), "old plan").isEmpty());
    DirectoryHandle directory;
    PlanFile plan;
    // The first open fills the directory handle; the same handle is passed again after the
    // directory has moved.
    QVERIFY(plan.open(path(QStringLiteral("plans/joe.pln")), directory));
    QCOMPARE(plan.size(), 8);

    // The held directory still exists under its new name and still contains joe.pln, so a lookup
    // through the old handle would succeed and give the old plan.
    QVERIFY(QDir(m_dir->path()).rename(QStringLiteral("plans"), QStringLiteral("moved")));
    if (inItsPlace == QLatin1String("directory")) {
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("plans")));
        QVERIFY(!write(QStringLiteral("plans/joe.pln"), "new plan").isEmpty());
    } else if (inItsPlace == QLatin1String("file")) {
        QVERIFY(!write(QStringLiteral("plans"), "not a directory").isEmpty());
    }
    // The PlanFile is still open from the first request and is opened again without a close() in
    // between.
    QCOMPARE(plan.open(path(QStringLiteral("plans/joe.pln")), directory), !served.isEmpty());
    if (served.isEmpty())
        return;
    // Both plans are 8 bytes long, so the size cannot tell them apart and the content has to be
    // read.
    QByteArray bytes(int(plan.size()), '\0');
    QCOMPARE(plan.readAt(0, bytes.data(), bytes.size()), bytes.size());
    QCOMPARE(bytes, served);
}

void TestPlanFile::transferSendsEveryByteOnce_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QList<int>>("capacities");
    // How often the socket is expected to report would-block; each -1 in the script stands for one
    // wait.
    QTest::addColumn<int>("waits");
    QTest::newRow("empty file") << 0 << QList<int> {} << 0;
    // The file ends exactly with the chunk, the case in which a transfer could stop too early or
    // send something extra.
    QTest::newRow("one chunk") << ChunkSize << QList<int> {} << 0;
    QTest::newRow("two and a half") << ChunkSize * 5 / 2 << QList<int> {} << 0;
    // The five positive capacities add up to 5000, the size of the file, with three waits between
    // them, two of those in a row.
    QTest::newRow("slow client") << 5000 << QList<int> {2000, 700, -1, 1300, -1, -1, 999, 1} << 3;
    // A socket may take less than it was given without reporting would-block; that means send
    // more, not wait. After the third call the script is used up and the rest goes in whole
    // chunks.
    QTest::newRow("part taken, no block") << 4500 << QList<int> {10, 1990, 5} << 0;
}

// Plays the server's sending loop without a socket. The buffer is sent from its start each time,
// so after a partial send or a wait readNextChunk() has to read again from the first byte not yet
// taken; otherwise the received bytes would have gaps or repeats.
void TestPlanFile::transferSendsEveryByteOnce()
{
    QFETCH(int, size);
    QFETCH(QList<int>, capacities);
    QFETCH(int, waits);
    const QByteArray bytes = pattern(size);
    QVERIFY(!write(QStringLiteral("joe.pln"), bytes).isEmpty());

    ConnectionSlot s;
    s.PlanPath = path(QStringLiteral("joe.pln"));
    DirectoryHandle directory;
    QVERIFY(s.openPlan(directory));
    QCOMPARE(s.PlanSize, size);
    ScriptedSocket socket {capacities, {}, 0};
    int waited = 0;
    TransferStep step = TransferStep::SendMore;
    // The guard ends the loop if the transfer never reports Done, and the check after it then
    // fails instead of hanging.
    for (int guard = 0; guard < 1000 && step != TransferStep::Done; ++guard) {
        s.readNextChunk();
        QVERIFY(s.LastReadCount <= ChunkSize);
        bool wouldBlock = false;
        const int taken = socket.send(s.ChunkBuffer.data(), s.LastReadCount, wouldBlock);
        step = s.afterSend(taken, wouldBlock);
        // A wait is only counted. The loop goes on at once, as though the socket had become
        // writable again.
        if (step == TransferStep::WaitForWrite)
            ++waited;
    }
    QCOMPARE(step, TransferStep::Done);
    QCOMPARE(socket.received, bytes);
    // Counts the bytes the socket took, not those read from the file, which can be more because of
    // repeated reads.
    QCOMPARE(s.BytesSent, size);
    QCOMPARE(waited, waits);
}

void TestPlanFile::transferEndsWhenFileChanges_data()
{
    QTest::addColumn<int>("newSize");
    // The first chunk is already sent when the size changes, so it is part of each expected total.
    QTest::addColumn<int>("expected");
    // One chunk is out and a quarter of a chunk is still there to read, which makes five quarters,
    // the new size.
    QTest::newRow("shrinks") << ChunkSize * 5 / 4 << ChunkSize * 5 / 4;
    // Nothing is left to read after the first chunk, and an empty read has to end the transfer
    // instead of being tried again.
    QTest::newRow("emptied") << 0 << ChunkSize;
    // The size noted at opening, two and a half chunks, is the limit; what was added later is not
    // sent.
    QTest::newRow("grows: stops at old size") << ChunkSize * 4 << ChunkSize * 5 / 2;
}

void TestPlanFile::transferEndsWhenFileChanges()
{
    QFETCH(int, newSize);
    QFETCH(int, expected);
    const QString file = write(QStringLiteral("joe.pln"), pattern(ChunkSize * 5 / 2));
    ConnectionSlot s;
    s.PlanPath = path(QStringLiteral("joe.pln"));
    DirectoryHandle directory;
    QVERIFY(s.openPlan(directory));

    ScriptedSocket socket;
    s.readNextChunk();
    bool wouldBlock = false;
    QCOMPARE(s.afterSend(socket.send(s.ChunkBuffer.data(), s.LastReadCount, wouldBlock), false),
        TransferStep::SendMore);
    // Changes the file under the open plan, between two chunks.
    QVERIFY(QFile::resize(file, newSize));
    TransferStep step = TransferStep::SendMore;
    // Leaves the loop on any step but SendMore, so an unexpected wait shows in the comparison with
    // Done below.
    for (int guard = 0; guard < 100 && step == TransferStep::SendMore; ++guard) {
        s.readNextChunk();
        step = s.afterSend(
            socket.send(s.ChunkBuffer.data(), s.LastReadCount, wouldBlock), wouldBlock);
    }
    QCOMPARE(step, TransferStep::Done);
    QCOMPARE(socket.received.size(), expected);
    QCOMPARE(socket.received, pattern(ChunkSize * 5 / 2).left(expected));
}

// Taking 0 bytes has two meanings. With would-block the transfer waits for the socket; without it
// no progress is to be expected, and going on would repeat the same send forever, so the transfer
// ends with bytes still unsent.
void TestPlanFile::sendTakingNothingEndsTransfer()
{
    QVERIFY(!write(QStringLiteral("joe.pln"), pattern(100)).isEmpty());
    ConnectionSlot s;
    s.PlanPath = path(QStringLiteral("joe.pln"));
    DirectoryHandle directory;
    QVERIFY(s.openPlan(directory));
    QCOMPARE(s.readNextChunk(), 100);
    // A socket that takes nothing without reporting would-block (already closed).
    QCOMPARE(s.afterSend(0, false), TransferStep::Done);
    QCOMPARE(s.BytesSent, 0);
}

QTEST_GUILESS_MAIN(TestPlanFile)
#include "tst_planfile.moc"
