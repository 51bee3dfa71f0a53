// The plan editor's writes into the server directory: only checked names
// inside it, never through a symbolic link, the mode and owner of the old
// file kept, and the old content whole when a write fails.
#include "plans/PlanDirectory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// Lets a NameProblem sit in a QVariant, which is how QTest carries a data row from names_data() to
// the QFETCH in names().
Q_DECLARE_METATYPE(PlanDirectory::NameProblem)

namespace {

// A file that cannot be opened gives a marker text, not empty bytes, so a missing file cannot pass
// for an empty one in a comparison.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// A short write counts as a failure. The file closes when the function returns, so the content has
// left Qt's buffer before the caller goes on.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// lstat() describes the name itself and does not follow a link, which linkIsNotWrittenThrough()
// needs in order to see that the link is still there.
struct stat statOf(const QString &path)
{
    struct stat info = {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info;
}

} // namespace

class TestPlanDirectory : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void names_data();
    void names();
    void newPlanIsMade();
    void linkIsNotWrittenThrough();
    void modeAndOwnerKept();
    void failedWriteKeepsTheOldPlan();
    void renameAndRemoveStayInside();

private:
    // Gives the path the tests use to reach a plan past PlanDirectory; the name must carry its
    // suffix.
    QString plan(const QString &name) const
    {
        return m_root->filePath(QStringLiteral("plans/") + name);
    }

    // Declared before m_plans, so at the end the PlanDirectory goes first and the temporary
    // directory under it after.
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<PlanDirectory> m_plans;
};

// QTest runs this before each test function and each data row, so no case sees the files of
// another. The plans lie one level down, which leaves room beside them for files that are outside
// the plan directory but still cleaned up with the root.
void TestPlanDirectory::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    QVERIFY(QDir(m_root->path()).mkpath(QStringLiteral("plans")));
    m_plans = std::make_unique<PlanDirectory>(m_root->filePath(QStringLiteral("plans")));
}

void TestPlanDirectory::names_data()
{
    using Problem = PlanDirectory::NameProblem;
    QTest::addColumn<QString>("typed");
    QTest::addColumn<Problem>("problem");
    // Empty for a refused name: names() then expects checkName() to have emptied its output.
    QTest::addColumn<QString>("fileName");

    QTest::newRow("plain") << QStringLiteral("ann") << Problem::None << QStringLiteral("ann.pln");
    // A suffix that is typed is not added again: "ann" and "ann.pln" both become "ann.pln".
    QTest::newRow("suffix given") << QStringLiteral("ann.pln") << Problem::None
                                  << QStringLiteral("ann.pln");
    QTest::newRow("defaults") << QStringLiteral("defaults") << Problem::None
                              << QStringLiteral("defaults.pln");
    QTest::newRow("UTF-8") << QStringLiteral("jos\u00e9") << Problem::None
                           << QStringLiteral("jos\u00e9.pln");
    QTest::newRow("empty") << QString() << Problem::Empty << QString();
    // Nothing is left once the suffix is taken away, so the answer is Empty and not LeadingDot.
    QTest::newRow("suffix only") << QStringLiteral(".pln") << Problem::Empty << QString();
    // Slash and two dots are both present here; the slash is the problem reported.
    QTest::newRow("../x") << QStringLiteral("../x") << Problem::Slash << QString();
    QTest::newRow("a/b") << QStringLiteral("a/b") << Problem::Slash << QString();
    // Also begins with a dot, yet DotDot is expected, so that check has to come before LeadingDot.
    QTest::newRow("..") << QStringLiteral("..") << Problem::DotDot << QString();
    QTest::newRow("a..b") << QStringLiteral("a..b") << Problem::DotDot << QString();
    QTest::newRow(".hidden") << QStringLiteral(".hidden") << Problem::LeadingDot << QString();
    // A QString holds the NUL as an ordinary character, but a C path would end there and name
    // "ann" instead.
    QTest::newRow("NUL") << QStringLiteral("ann") + QChar(u'\0') + QStringLiteral("x")
                         << Problem::Nul << QString();
    QTest::newRow("backslash") << QStringLiteral("a\\b") << Problem::NotRequestable << QString();
    QTest::newRow("control character")
        << QStringLiteral("a\x1b") << Problem::NotRequestable << QString();
    QTest::newRow("too long for a request")
        << QString(300, u'x') << Problem::NotRequestable << QString();
}

void TestPlanDirectory::names()
{
    QFETCH(QString, typed);
    QFETCH(PlanDirectory::NameProblem, problem);
    QFETCH(QString, fileName);
    // Starts with a value no row expects, so a checkName() that leaves its output alone fails in
    // the refused rows as well.
    QString made = QStringLiteral("unchanged");
    QCOMPARE(m_plans->checkName(typed, made), problem);
    QCOMPARE(made, fileName);
}

void TestPlanDirectory::newPlanIsMade()
{
    QString error;
    QVERIFY2(m_plans->save(QStringLiteral("ann.pln"), "Away.\r\n", error), qPrintable(error));
    QCOMPARE(contentOf(plan(QStringLiteral("ann.pln"))), QByteArray("Away.\r\n"));
    QCOMPARE(m_plans->plans(), QStringList {QStringLiteral("ann.pln")});
    // Nothing of the write is left beside it.
    QCOMPARE(QDir(m_root->filePath(QStringLiteral("plans")))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList {QStringLiteral("ann.pln")});
}

void TestPlanDirectory::linkIsNotWrittenThrough()
{
    const QString target = m_root->filePath(QStringLiteral("target"));
    QVERIFY(writeFile(target, "secret\n"));
    // The link has a valid plan name and lies inside the directory; only its target is outside.
    QVERIFY(QFile::link(target, plan(QStringLiteral("ann.pln"))));

    QString error;
    QVERIFY(!m_plans->save(QStringLiteral("ann.pln"), "overwritten\r\n", error));
    QVERIFY2(error.contains(QStringLiteral("symbolic link")), qPrintable(error));
    QCOMPARE(contentOf(target), QByteArray("secret\n"));
    // The link must also not be replaced by a regular file, as writing a new file and renaming it
    // into place would do.
    QVERIFY(S_ISLNK(statOf(plan(QStringLiteral("ann.pln"))).st_mode));
    QVERIFY(m_plans->isLink(QStringLiteral("ann.pln")));
}

void TestPlanDirectory::modeAndOwnerKept()
{
    const QString path = plan(QStringLiteral("ann.pln"));
    QVERIFY(writeFile(path, "old\r\n"));
    // 0640 differs from the 0644 a new file commonly gets, so a save that makes a new file must
    // carry the mode over.
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    // Only root can give a file away; for other users the owner part is left out and the mode is
    // still compared.
    const bool asRoot = ::geteuid() == 0;
    if (asRoot)
        QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);

    QString error;
    QVERIFY2(m_plans->save(QStringLiteral("ann.pln"), "new\r\n", error), qPrintable(error));
    QCOMPARE(contentOf(path), QByteArray("new\r\n"));
    const struct stat info = statOf(path);
    // The mask drops the file type bits and keeps the permissions with the set-id and sticky bits.
    QCOMPARE(info.st_mode & 07777, mode_t(0640));
    if (asRoot)
        QCOMPARE(info.st_uid, uid_t(65534));

    // A read-only plan stays as it is.
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    // The refusal is expected for root too, whom the system would let write, so it has to come
    // from the mode and not from a failed open.
    QVERIFY(!m_plans->save(QStringLiteral("ann.pln"), "newer\r\n", error));
    QCOMPARE(contentOf(path), QByteArray("new\r\n"));
}

void TestPlanDirectory::failedWriteKeepsTheOldPlan()
{
    const QString path = plan(QStringLiteral("ann.pln"));
    QVERIFY(writeFile(path, "old plan\r\n"));
    // A file-size limit makes the write of the new content fail half way.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Past the limit the system sends SIGXFSZ, which ends the process by default; ignored as
    // above, it leaves write() to fail with an error.
    struct rlimit saved = {};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
    // without privileges.
    small.rlim_cur = 1000;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    // The result is kept and checked later: a failing QVERIFY returns at once and would leave the
    // limit and the signal setting in force for the tests that follow.
    const bool saved_ = m_plans->save(QStringLiteral("ann.pln"), QByteArray(5000, 'x'), error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    QVERIFY(!saved_);
    QVERIFY(!error.isEmpty());
    QCOMPARE(contentOf(path), QByteArray("old plan\r\n"));
    // Hidden entries are listed too, so a half-written temporary file would show up here.
    QCOMPARE(QDir(m_root->filePath(QStringLiteral("plans")))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList {QStringLiteral("ann.pln")});
}

void TestPlanDirectory::renameAndRemoveStayInside()
{
    // Lies where "../outside.pln" leads from the plan directory, so the refusals below cannot be
    // due to a missing file.
    const QString outside = m_root->filePath(QStringLiteral("outside.pln"));
    QVERIFY(writeFile(outside, "outside\n"));
    QVERIFY(writeFile(plan(QStringLiteral("ann.pln")), "ann\r\n"));
    QVERIFY(writeFile(plan(QStringLiteral("bob.pln")), "bob\r\n"));

    QString error;
    // A plain rename() would silently replace bob.pln, so the existing target has to be noticed
    // first.
    QVERIFY(!m_plans->rename(QStringLiteral("ann.pln"), QStringLiteral("bob.pln"), error));
    QCOMPARE(contentOf(plan(QStringLiteral("bob.pln"))), QByteArray("bob\r\n"));
    QVERIFY(!m_plans->rename(QStringLiteral("ann.pln"), QStringLiteral("../outside.pln"), error));
    QVERIFY(!m_plans->remove(QStringLiteral("../outside.pln"), error));
    QVERIFY(QFile::exists(outside));
    QVERIFY(m_plans->rename(QStringLiteral("ann.pln"), QStringLiteral("carol.pln"), error));
    // The list is compared in order, so plans() must give the names sorted. The inner parentheses
    // keep the comma from splitting the macro's arguments.
    QCOMPARE(
        m_plans->plans(), (QStringList {QStringLiteral("bob.pln"), QStringLiteral("carol.pln")}));

    // Removing a link removes the link only.
    QVERIFY(QFile::link(outside, plan(QStringLiteral("link.pln"))));
    QVERIFY(m_plans->remove(QStringLiteral("link.pln"), error));
    QCOMPARE(contentOf(outside), QByteArray("outside\n"));
}

QTEST_GUILESS_MAIN(TestPlanDirectory)
#include "tst_plandirectory.moc"
