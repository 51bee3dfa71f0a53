// The watch modes (--watch, --unwatch, --watched, --changes), which tolvane
// starts in this program so that it never maps Qt's SQL module itself.
#include "core/ProgramModes.h"
#include "core/WatchMode.h"
#include "core/WindowLauncher.h"
#include "platform/ProcessStart.h"

namespace {

int startWindow(int argc, char **argv, const CommandLine &)
{
    return execWindowProgram(argc, argv);
}

int startWatch(int argc, char **argv, const CommandLine &line)
{
    return runWatchMode(argc, argv, line);
}

} // namespace

int main(int argc, char **argv)
{
    ProcessStart::prepare();
    return runProgramModes(argc, argv, startWindow, startWatch);
}
