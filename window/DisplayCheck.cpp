#include "window/DisplayCheck.h"

#include <QtGlobal>

#include <cstdio>
#include <cstring>

bool displayMayBeFound(int argc, char **argv)
{
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        if (!qEnvironmentVariableIsEmpty(name))
            return true;
    }
    // Qt takes "-platform NAME" and "--platform NAME" alike.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return true;
    }
    return false;
}

void reportNoDisplay()
{
    std::fputs(
        "tolvane: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set), so the window\n"
        "cannot open. Without a window, \"tolvane --query user@host\" runs the Finger client in\n"
        "the terminal and \"tolvane --serve\" the Finger server (see tolvane --help);\n"
        "\"xvfb-run tolvane\" opens the window on a virtual display.\n",
        stderr);
}
