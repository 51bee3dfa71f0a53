#include "server/HomePlans.h"

#include "platform/PosixIo.h"
#include "server/PlanFile.h"
#include "server/RequestReader.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// A home handle, closed when it goes out of scope.
struct HomeHandle
{
    int fd;
    explicit HomeHandle(const QByteArray &home)
        : fd(retryOnInterrupt(
            [&] { return ::open(home.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC); }))
    { }
    ~HomeHandle()
    {
        if (fd >= 0)
            ::close(fd);
    }
    HomeHandle(const HomeHandle &) = delete;
    HomeHandle &operator=(const HomeHandle &) = delete;
};

// Whether a file opened as a login's plan is one the login publishes.
bool isPublished(const PlanFile &plan, uid_t login)
{
    return plan.owner() == login && (plan.mode() & (S_IWGRP | S_IWOTH)) == 0
        && (plan.mode() & S_IROTH) != 0;
}

} // namespace

HomePlans::HomePlans(LoginLookup lookup)
    : m_lookup(std::move(lookup))
{ }

bool HomePlans::open(const ShortText &request, const ShortText &planPath,
    DirectoryHandle &directory, PlanFile &plan) const
{
    plan.close();
    // A name that names no plan file of the directory (a path step, a control
    // byte, too long) names no login either.
    if (planPath.isEmpty())
        return false;
    const ShortText name = RequestReader::LoginName(request);
    const std::optional<LoginEntry> login = name.isEmpty() ? std::nullopt : m_lookup(name.bytes());
    if (!login)
        return plan.open(planPath, directory);
    switch (openHomePlan(*login, plan)) {
    case HomeAnswer::Served:
        return true;
    case HomeAnswer::OptedOut:
        return false;
    case HomeAnswer::NoPlan:
        break;
    }
    // Nobody publishes a plan under another's login name.
    if (plan.open(planPath, directory) && plan.owner() == login->uid)
        return true;
    plan.close();
    return false;
}

HomePlans::HomeAnswer HomePlans::openHomePlan(const LoginEntry &login, PlanFile &plan)
{
    // A relative home would be looked up from the server's working directory.
    if (!login.home.startsWith('/'))
        return HomeAnswer::NoPlan;
    const HomeHandle home(login.home);
    struct stat info = {};
    if (home.fd < 0 || ::fstat(home.fd, &info) != 0 || !S_ISDIR(info.st_mode)
        || info.st_uid != login.uid || (info.st_mode & S_IXOTH) == 0)
        return HomeAnswer::NoPlan;
    // Only a .nofinger known to be absent lets the plan out: one that cannot
    // be looked at counts as there.
    struct stat optOut = {};
    if (::fstatat(home.fd, ".nofinger", &optOut, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT)
        return HomeAnswer::OptedOut;
    const QByteArray path = login.home + (login.home.endsWith('/') ? ".plan" : "/.plan");
    if (plan.openAt(home.fd, login.uid, ".plan", path) && isPublished(plan, login.uid))
        return HomeAnswer::Served;
    plan.close();
    return HomeAnswer::NoPlan;
}
