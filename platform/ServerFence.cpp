#include "platform/ServerFence.h"

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <seccomp.h>
#include <sys/prctl.h>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool SanitizerBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool SanitizerBuild = true;
#else
constexpr bool SanitizerBuild = false;
#endif
#else
constexpr bool SanitizerBuild = false;
#endif

// What a Finger server never does. Names the kernel or libseccomp does not
// know on this machine are skipped.
constexpr const char *DeniedCalls[] = {
    // Programs and other processes.
    "execveat", "process_vm_readv", "process_vm_writev", "pidfd_getfd", "kcmp",
    // Mounts, roots and namespaces.
    "mount", "umount2", "pivot_root", "chroot", "fsopen", "fsmount", "fsconfig", "fspick",
    "move_mount", "open_tree", "mount_setattr", "unshare", "setns",
    // The kernel itself: modules, keys, BPF, reboot, swap, the clock.
    "init_module", "finit_module", "delete_module", "kexec_load", "kexec_file_load", "reboot",
    "swapon", "swapoff", "bpf", "keyctl", "add_key", "request_key", "perf_event_open",
    "userfaultfd", "open_by_handle_at", "name_to_handle_at", "personality", "acct", "quotactl",
    "lookup_dcookie", "syslog", "settimeofday", "clock_settime", "clock_adjtime", "adjtimex",
    "sethostname", "setdomainname", "iopl", "ioperm", "vhangup", "nfsservctl", "uselib", "ustat",
    "sysfs", "_sysctl"};

// LeakSanitizer stops the threads with ptrace at exit, and a report runs the
// symbolizer, so a sanitizer build keeps these two.
constexpr const char *DeniedOutsideSanitizers[] = {"execve", "ptrace"};

// Namespaces are made by clone as well as by unshare; clone3 hides its flags
// in memory a filter cannot read, so it is answered as unknown, and the C
// library falls back to clone, whose flags are checked.
constexpr unsigned long NamespaceFlags[] = {CLONE_NEWNS, CLONE_NEWCGROUP, CLONE_NEWUTS,
    CLONE_NEWIPC, CLONE_NEWUSER, CLONE_NEWPID, CLONE_NEWNET};

struct Filter
{
    scmp_filter_ctx context = seccomp_init(SCMP_ACT_ALLOW);
    ~Filter()
    {
        if (context)
            seccomp_release(context);
    }
    Filter() = default;
    Filter(const Filter &) = delete;
    Filter &operator=(const Filter &) = delete;

    int deny(const char *name)
    {
        const int number = seccomp_syscall_resolve_name(name);
        if (number == __NR_SCMP_ERROR)
            return 0;
        return seccomp_rule_add(context, SCMP_ACT_ERRNO(EPERM), number, 0);
    }
};

QString failure(const char *step, int result)
{
    return QStringLiteral("%1: %2").arg(QLatin1StringView(step),
        QString::fromLocal8Bit(std::strerror(result < 0 ? -result : result)));
}

} // namespace

namespace ServerFence {

bool forbidNewPrivileges()
{
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0;
}

bool denySystemCalls(QString &error)
{
    if (!forbidNewPrivileges()) {
        error = failure("no new privileges", errno);
        return false;
    }
    Filter filter;
    if (!filter.context) {
        error = QStringLiteral("cannot make a system-call filter");
        return false;
    }
    // Every thread gets the filter, those the look-ups already started too; a
    // call of a foreign architecture (the 32-bit entry) is refused as a whole.
    int result = seccomp_attr_set(filter.context, SCMP_FLTATR_CTL_TSYNC, 1);
    if (result == 0)
        result = seccomp_attr_set(filter.context, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_ERRNO(EPERM));
    for (const char *name : DeniedCalls) {
        if (result == 0)
            result = filter.deny(name);
    }
    if (!SanitizerBuild) {
        for (const char *name : DeniedOutsideSanitizers) {
            if (result == 0)
                result = filter.deny(name);
        }
    }
    // One rule per flag: a rule's comparisons must all hold, and any one of
    // these flags makes a namespace.
    for (const unsigned long flag : NamespaceFlags) {
        if (result == 0)
            result = seccomp_rule_add(filter.context, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(clone), 1,
                SCMP_A0(SCMP_CMP_MASKED_EQ, flag, flag));
    }
    if (result == 0)
        result = seccomp_rule_add(filter.context, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0);
    if (result == 0)
        result = seccomp_load(filter.context);
    if (result != 0) {
        error = failure("system-call filter", result);
        return false;
    }
    return true;
}

} // namespace ServerFence
