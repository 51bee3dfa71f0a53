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

} // namespace

int execWindowProgram(int argc, char **argv)
{
    Q_UNUSED(argc);
    const QByteArray folder = programFolder();
    // Installed: in the package's libexec folder; in the build tree: beside us.
    const QByteArray candidates[] = {
        folder + TOLVANE_WINDOW_FROM_BINDIR,
        folder + "tolvane-window",
    };
    int error = ENOENT;
    for (const QByteArray &candidate : candidates) {
        if (folder.isEmpty())
            break;
        ::execv(candidate.constData(), argv);
        if (errno != ENOENT)
            error = errno;
    }
    std::fprintf(
        stderr, "tolvane: cannot start the window (tolvane-window): %s\n", std::strerror(error));
    return 127;
}
