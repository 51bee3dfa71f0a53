#include "core/WindowLauncher.h"

#include <QByteArray>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// The folder of the running program, from the kernel rather than argv[0],
// which a caller may set to anything.
QByteArray programFolder()
{
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return QByteArray();
    const QByteArray self(path, n);
    return self.left(self.lastIndexOf('/') + 1);
}

// Replaces this process by the helper program installed at installedPath
// (relative to our folder) or, in the build tree, beside us.
int execHelperProgram(char **argv, const char *installedPath, const char *name, const char *role)
{
    const QByteArray folder = programFolder();
    const QByteArray candidates[] = {
        folder + installedPath,
        folder + name,
    };
    int error = ENOENT;
    for (const QByteArray &candidate : candidates) {
        if (folder.isEmpty())
            break;
        ::execv(candidate.constData(), argv);
        if (errno != ENOENT)
            error = errno;
    }
    std::fprintf(stderr, "tolvane: cannot start %s (%s): %s\n", role, name, std::strerror(error));
    return 127;
}

} // namespace

int execWindowProgram(int argc, char **argv)
{
    Q_UNUSED(argc);
    return execHelperProgram(argv, TOLVANE_WINDOW_FROM_BINDIR, "tolvane-window", "the window");
}

int execWatchProgram(int argc, char **argv)
{
    Q_UNUSED(argc);
    return execHelperProgram(argv, TOLVANE_WATCH_FROM_BINDIR, "tolvane-watch", "the watch list");
}
