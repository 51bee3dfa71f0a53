#include "core/ServeFence.h"

#include "core/ProgramState.h"
#include "platform/ServerFence.h"
#include "platform/UserMessages.h"

#include <QFile>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray homeOf(uid_t user)
{
    const struct passwd *entry = ::getpwuid(user);
    return entry && entry->pw_dir ? QByteArray(entry->pw_dir) : QByteArray();
}

QByteArray directoryOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash > 0 ? path.left(slash) : QByteArray();
}

void addOnce(QByteArrayList &list, const QByteArray &path)
{
    if (!path.isEmpty() && !list.contains(path))
        list.append(path);
}

// A made-up service user's home is "/", which would open the whole tree again.
void addHome(QByteArrayList &list, const QByteArray &home)
{
    if (home != "/")
        addOnce(list, home);
}

} // namespace

namespace ServeFence {

QByteArrayList homesToServe()
{
    QByteArrayList roots;
    ::setpwent();
    while (const struct passwd *entry = ::getpwent()) {
        const QByteArray home = entry->pw_dir ? QByteArray(entry->pw_dir) : QByteArray();
        if (!home.startsWith('/') || home == "/")
            continue;
        const QByteArray folder = directoryOf(home);
        addOnce(roots, folder.isEmpty() ? home : folder);
    }
    ::endpwent();
    return roots;
}

FileFence::Rules fileRules(const TProgramState &state, const QByteArrayList &extraReadOnly)
{
    FileFence::Rules rules;
    const QByteArray serverPath = state.ServerPath.bytes();
    addOnce(rules.readOnly, serverPath);
    // A plan may be a link to its owner's own file elsewhere: in practice in
    // a home, the running user's or that of the directory's owner.
    addHome(rules.readOnly, qgetenv("HOME"));
    addHome(rules.readOnly, homeOf(::geteuid()));
    struct stat info = {};
    if (::stat(serverPath.constData(), &info) == 0)
        addHome(rules.readOnly, homeOf(info.st_uid));
    for (const QByteArray &root : extraReadOnly)
        addOnce(rules.readOnly, root);
    // A peer's name: hosts, the resolver and the name services it consults.
    for (const char *file : {"/etc/hosts", "/etc/host.conf", "/etc/nsswitch.conf",
             "/etc/resolv.conf", "/etc/gai.conf", "/etc/services", "/etc/protocols", "/etc/passwd",
             "/etc/group", "/etc/localtime", "/run/systemd/resolve"})
        addOnce(rules.readOnly, file);
    // The process's own entries: the C library and the sanitizers read them.
    addOnce(rules.readOnly, "/proc/self");
    // The name services' libraries are loaded at the first look-up.
    for (const char *libraries : {"/usr/lib", "/usr/lib64", "/lib", "/lib64"})
        addOnce(rules.readExecute, libraries);
    addOnce(rules.writable, directoryOf(state.LogPath.bytes()));
    addOnce(rules.writable, "/dev/null");
    return rules;
}

void apply(const FileFence::Rules &rules)
{
    QString error;
    switch (FileFence::restrict(rules, error)) {
    case FileFence::Outcome::Fenced:
        break;
    case FileFence::Outcome::Unavailable:
        UserMessages::ShowMessage(
            QStringLiteral("This kernel has no Landlock: the server's files are not fenced in"));
        break;
    case FileFence::Outcome::Failed:
        UserMessages::ShowMessage(
            QStringLiteral("The server's files are not fenced in (%1)").arg(error));
        break;
    }
    if (!ServerFence::denySystemCalls(error))
        UserMessages::ShowMessage(
            QStringLiteral("The server's system calls are not fenced in (%1)").arg(error));
}

} // namespace ServeFence
