// The program's entry point stays thin: everything lives in the libraries.
// This executable needs no window libraries: the terminal query and the
// headless server run here, the window is started as tolvane-window and the
// watch modes as tolvane-watch.
#include "core/ProgramModes.h"
#include "core/WindowLauncher.h"
#include "platform/ProcessStart.h"

namespace {

int startWindow(int argc, char **argv, const CommandLine &)
{
    return execWindowProgram(argc, argv);
}

int startWatch(int argc, char **argv, const CommandLine &)
{
    return execWatchProgram(argc, argv);
}

} // namespace

int main(int argc, char **argv)
{
    // Before anything is opened, in every mode.
    ProcessStart::prepare();
    return runProgramModes(argc, argv, startWindow, startWatch);
}
