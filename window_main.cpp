// The window part of the program, which tolvane starts when a window is asked for.
#include "platform/ProcessStart.h"
#include "window/ProgramMain.h"

int main(int argc, char **argv)
{
    // Before anything is opened; tolvane-window may also be started directly.
    ProcessStart::prepare();
    return runProgram(argc, argv);
}
