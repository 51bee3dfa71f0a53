// The server's fence, applied in a child process so that the test itself keeps
// its rights: denied system calls fail with EPERM and the process goes on (a
// thread still starts, a file is still read); with Landlock, only the paths
// named are reached, with the rights named.
#include "platform/FileFence.h"
#include "platform/ServerFence.h"

#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Runs body in a child and returns its exit status; 100 when it was killed.
int inChild(const std::function<int()> &body)
{
    // Rights given up under a fence cannot be taken back, so the body runs in a forked copy; the
    // parent stays unfenced for the next rows.
    const pid_t child = ::fork();
    // _exit runs no exit handlers and flushes no stdio buffers copied from the parent, and the
    // child never returns into the test runner. Only the low eight bits reach the parent, so a
    // body must return 0 to 255.
    if (child == 0)
        ::_exit(body());
    int status = 0;
    // -1 lies outside the range of exit statuses, so a failed fork or wait never looks like a
    // result of the body.
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

// 0 when call failed with EPERM, 1 when it did not fail, 2 for another error.
int refusedWithEperm(long result)
{
    if (result >= 0)
        return 1;
    // errno is still that of the call only because callers pass the result straight in; any other
    // library call between the two could overwrite it.
    return errno == EPERM ? 0 : 2;
}

// GCC defines the macro, Clang may answer through __has_feature. That test is nested because a
// preprocessor without __has_feature could not parse its use in the same condition.
bool sanitizerBuild()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#endif
#endif
    return false;
}

bool writeFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

// Gives 0 or the errno of the failed open, small enough to pass through inChild as an exit status.
// The mode 0644 matters only to rows with O_CREAT.
int openStatus(const QString &path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC, 0644);
    if (fd >= 0) {
        ::close(fd);
        return 0;
    }
    return errno;
}

} // namespace

class TestServerFence : public QObject
{
    Q_OBJECT

private slots:
    void noNewPrivileges();
    void deniedCalls_data();
    void deniedCalls();
    void processGoesOnAfterTheFilter();
    void fileFence_data();
    void fileFence();
};

// The attribute cannot be cleared once set and passes to children, hence the child here too. It is
// read back from the kernel, so a true return alone does not pass.
void TestServerFence::noNewPrivileges()
{
    QCOMPARE(inChild([] {
        return ServerFence::forbidNewPrivileges() && ::prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0) == 1
            ? 0
            : 1;
    }),
        0);
}

void TestServerFence::deniedCalls_data()
{
    QTest::addColumn<std::function<long()>>("call");
    QTest::addColumn<bool>("keptBySanitizers");
    QTest::newRow("execve") << std::function<long()>([] {
        // Should it run, false's status fails the row.
        char *const argv[] = {const_cast<char *>("/bin/false"), nullptr};
        return long(::execve("/bin/false", argv, environ));
    }) << true;
    QTest::newRow("ptrace") << std::function<long()>([] {
        // Asking to be traced takes no special right, so without a filter this would normally
        // return 0 and give status 1.
        return ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    }) << true;
    QTest::newRow("mount") << std::function<long()>([] {
        // The target does not exist: a call that got past the filter would end in ENOENT, status
        // 2, and mount nothing.
        return long(::mount("none", "/nonexistent-tolvane-mount", "tmpfs", 0, nullptr));
    }) << false;
    QTest::newRow("unshare") << std::function<long()>([] { return long(::unshare(CLONE_NEWUSER)); })
                             << false;
    QTest::newRow("clone into a namespace") << std::function<long()>([] {
        // Were this to succeed, parent and new process would both return here with a result of 0
        // or more, hence status 1. Plain clone must stay allowed, as the thread and fork of the
        // next test need it.
        return ::syscall(SYS_clone, CLONE_NEWUSER | SIGCHLD, nullptr, nullptr, nullptr, 0);
    }) << false;
    QTest::newRow("bpf") << std::function<long()>([] { return ::syscall(SYS_bpf, 0, nullptr, 0); })
                         << false;
    QTest::newRow("personality") << std::function<long()>([] {
        // 0xffffffff only asks for the present personality and changes nothing, so a call let
        // through returns it and gives status 1.
        return ::syscall(SYS_personality, 0xffffffff);
    }) << false;
    QTest::newRow("keyctl") << std::function<long()>([] {
        return ::syscall(SYS_keyctl, 0, 0, 0, 0, 0);
    }) << false;
}

void TestServerFence::deniedCalls()
{
    QFETCH(std::function<long()>, call);
    QFETCH(bool, keptBySanitizers);
    if (keptBySanitizers && sanitizerBuild())
        QSKIP("a sanitizer build keeps this call for the sanitizer's own use");
    const int status = inChild([&] {
        QString error;
        // 3 keeps a filter that was not installed apart from the results of refusedWithEperm: 0
        // for EPERM, 1 for a call let through, 2 for another error.
        if (!ServerFence::denySystemCalls(error))
            return 3;
        return refusedWithEperm(call());
    });
    QCOMPARE(status, 0);
}

// What the server goes on doing under the filter: threads for look-ups (the
// C library falls back from clone3 to clone), reading files, a plain child.
void TestServerFence::processGoesOnAfterTheFilter()
{
    const int status = inChild([] {
        QString error;
        if (!ServerFence::denySystemCalls(error))
            return 3;
        bool ran = false;
        // join() orders the thread's write before the read below, so a plain bool is enough.
        std::thread([&] { ran = true; }).join();
        if (!ran)
            return 4;
        if (openStatus(QStringLiteral("/etc/hosts"), O_RDONLY) != 0)
            return 5;
        const pid_t grandchild = ::fork();
        // 7 is not 0, so a status left at its initial 0 cannot pass for the grandchild's own exit.
        if (grandchild == 0)
            ::_exit(7);
        int grandchildStatus = 0;
        if (grandchild < 0 || ::waitpid(grandchild, &grandchildStatus, 0) != grandchild
            || WEXITSTATUS(grandchildStatus) != 7)
            return 6;
        return 0;
    });
    QCOMPARE(status, 0);
}

// Relative paths lie in the test's temporary directory, absolute ones are used as they are.
// Expected is what openStatus returns: 0, or the errno, which is EACCES under Landlock where the
// system call filter gives EPERM.
void TestServerFence::fileFence_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("expected");
    QTest::newRow("read beneath a read-only root") << "plans/joe.pln" << O_RDONLY << 0;
    QTest::newRow("write beneath a read-only root") << "plans/joe.pln" << O_WRONLY << EACCES;
    QTest::newRow("create beneath a read-only root")
        << "plans/new.pln" << (O_WRONLY | O_CREAT) << EACCES;
    QTest::newRow("write beneath a writable root") << "log/tolvane.log" << O_WRONLY << 0;
    // O_EXCL makes the open succeed only if this very call creates the file.
    QTest::newRow("create beneath a writable root")
        << "log/tolvane.log.new" << (O_WRONLY | O_CREAT | O_EXCL) << 0;
    QTest::newRow("read outside every root") << "secret/notes.txt" << O_RDONLY << EACCES;
    QTest::newRow("read a system file not named") << "/etc/hostname" << O_RDONLY << EACCES;
}

void TestServerFence::fileFence()
{
    QFETCH(QString, path);
    QFETCH(int, flags);
    QFETCH(int, expected);
    if (FileFence::abiVersion() == 0)
        QSKIP("this kernel has no Landlock");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const char *folder : {"plans", "log", "secret"})
        QVERIFY(QDir(dir.path()).mkdir(QLatin1String(folder)));
    // The files are made before the fence and outside the child. As secret/notes.txt exists, its
    // row can only end in EACCES through the fence, not in ENOENT through a missing file.
    for (const char *file : {"plans/joe.pln", "log/tolvane.log", "secret/notes.txt"})
        QVERIFY(writeFile(dir.filePath(QLatin1String(file))));
    FileFence::Rules rules;
    // Rules name folders, and the rows open files beneath them; secret is in neither list.
    rules.readOnly = {QFile::encodeName(dir.filePath(QStringLiteral("plans")))};
    rules.writable = {QFile::encodeName(dir.filePath(QStringLiteral("log")))};
    const QString target = path.startsWith(u'/') ? path : dir.filePath(path);

    const int status = inChild([&] {
        QString error;
        // 200 differs from each expected value and from inChild's 100, so a fence that was not set
        // up shows as such.
        if (FileFence::restrict(rules, error) != FileFence::Outcome::Fenced)
            return 200;
        return openStatus(target, flags);
    });
    QCOMPARE(status, expected);
}

QTEST_GUILESS_MAIN(TestServerFence)
#include "tst_serverfence.moc"
