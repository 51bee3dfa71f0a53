#pragma once

struct CommandLine;

// tolvane --watch, --unwatch, --watched and --changes: the watch list in the
// terminal, on a QCoreApplication (no window is created). Returns the exit
// status: 0, 1 for an address that is not watched (or output that could not
// be written), 2 when a fetch or the watch list failed.
int runWatchMode(int argc, char **argv, const CommandLine &line);
