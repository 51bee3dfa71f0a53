#pragma once

struct CommandLine;

// Runs what the command line asks for that needs no window (help, version,
// an error, --query, --serve), hands the watch modes to startWatch and the
// rest to startWindow (the window, and --changes --notify, whose notifications
// the window program sends). The program and its window and watch parts start
// here, so they read the command line alike. Returns the exit status.
using TModeStart = int (*)(int argc, char **argv, const CommandLine &line);
using TWindowStart = TModeStart;
int runProgramModes(int argc, char **argv, TWindowStart startWindow, TModeStart startWatch);
