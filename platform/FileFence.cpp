/*
 * Confines the process's file access with Landlock, through raw system calls. restrict asks the
 * kernel for its ABI version, makes a ruleset handling the rights of that version, has allow add a
 * rule for each path, sets no-new-privileges and then enforces the ruleset. Nothing is in force
 * until that last call, so a failure at an earlier step leaves file access as it was. The
 * no-new-privileges step comes first because the kernel otherwise refuses enforcement to a process
 * without CAP_SYS_ADMIN.
 */
#include "platform/FileFence.h"

#include "platform/PosixIo.h"
#include "platform/ServerFence.h"

#include <QScopeGuard>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

// Rights that newer kernels know than the headers of this build may.
#ifndef LANDLOCK_ACCESS_FS_REFER
#define LANDLOCK_ACCESS_FS_REFER (1ULL << 13)
#endif
#ifndef LANDLOCK_ACCESS_FS_TRUNCATE
#define LANDLOCK_ACCESS_FS_TRUNCATE (1ULL << 14)
#endif
#ifndef LANDLOCK_ACCESS_FS_IOCTL_DEV
#define LANDLOCK_ACCESS_FS_IOCTL_DEV (1ULL << 15)
#endif

namespace {

constexpr __u64 Read = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;
constexpr __u64 Execute = LANDLOCK_ACCESS_FS_EXECUTE;
// Truncation is not among these rights, so from ABI 3 on, opening an existing file with O_TRUNC is
// refused even beneath a writable path; appending still works.
constexpr __u64 Write = LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_MAKE_REG;
// The rights a rule on a file (not a directory) may hold.
constexpr __u64 FileRights = LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_WRITE_FILE
    | LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_TRUNCATE | LANDLOCK_ACCESS_FS_IOCTL_DEV;

// Everything the kernel of each version can refuse: what is not handled is
// not restricted, so every right it knows is handled.
__u64 handledRights(int abi)
{
    // MAKE_SYM is bit 12, the highest right of ABI 1, so this sets bits 0 to 12 (0x1FFF). Later
    // rights are added by version because the kernel rejects a ruleset naming a bit it does not
    // know.
    __u64 rights = (LANDLOCK_ACCESS_FS_MAKE_SYM << 1) - 1;
    if (abi >= 2)
        rights |= LANDLOCK_ACCESS_FS_REFER;
    if (abi >= 3)
        rights |= LANDLOCK_ACCESS_FS_TRUNCATE;
    if (abi >= 5)
        rights |= LANDLOCK_ACCESS_FS_IOCTL_DEV;
    return rights;
}

QString systemError(const char *step, int error)
{
    return QStringLiteral("%1: %2").arg(
        QLatin1StringView(step), QString::fromLocal8Bit(std::strerror(error)));
}

// Adds a rule for path with rights; a path that is not there is left out.
bool allow(int ruleset, const QByteArray &path, __u64 rights, QString &error)
{
    const int at = retryOnInterrupt([&] { return ::open(path.constData(), O_PATH | O_CLOEXEC); });
    if (at < 0)
        return errno == ENOENT || errno == ENOTDIR || errno == EACCES;
    const auto closeAt = qScopeGuard([at] { ::close(at); });
    struct stat info = {};
    if (::fstat(at, &info) != 0) {
        error = systemError("landlock", errno);
        return false;
    }
    landlock_path_beneath_attr rule = {};
    // The kernel rejects directory-only rights in a rule on a file. For /dev/null, Read | Write
    // thus shrinks to READ_FILE | WRITE_FILE.
    rule.allowed_access = S_ISDIR(info.st_mode) ? rights : rights & FileRights;
    rule.parent_fd = at;
    if (rule.allowed_access == 0)
        return true;
    if (::syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0) != 0) {
        error = systemError("landlock rule", errno);
        return false;
    }
    return true;
}

} // namespace

namespace FileFence {

int abiVersion()
{
    // With this flag, a null attribute and size 0, the call makes no ruleset and returns the
    // version number; an error (-1) becomes 0.
    const long abi
        = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    return abi > 0 ? int(abi) : 0;
}

Outcome restrict(const Rules &rules, QString &error)
{
    const int abi = abiVersion();
    if (abi == 0)
        return Outcome::Unavailable;
    const __u64 handled = handledRights(abi);
    landlock_ruleset_attr attributes = {};
    attributes.handled_access_fs = handled;
    const int ruleset
        = int(::syscall(SYS_landlock_create_ruleset, &attributes, sizeof attributes, 0));
    if (ruleset < 0) {
        error = systemError("landlock", errno);
        return Outcome::Failed;
    }
    const auto closeRuleset = qScopeGuard([ruleset] { ::close(ruleset); });
    const auto allowAll = [&](const QByteArrayList &paths, __u64 rights) {
        for (const QByteArray &path : paths) {
            // A rule may only hold rights that its ruleset handles, hence the mask.
            if (!allow(ruleset, path, rights & handled, error))
                return false;
        }
        return true;
    };
    if (!allowAll(rules.readOnly, Read) || !allowAll(rules.readExecute, Read | Execute)
        || !allowAll(rules.writable, Read | Write))
        return Outcome::Failed;
    if (!ServerFence::forbidNewPrivileges()) {
        error = systemError("no new privileges", errno);
        return Outcome::Failed;
    }
    if (::syscall(SYS_landlock_restrict_self, ruleset, 0) != 0) {
        error = systemError("landlock", errno);
        return Outcome::Failed;
    }
    return Outcome::Fenced;
}

} // namespace FileFence
