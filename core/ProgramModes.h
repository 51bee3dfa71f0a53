#pragma once

struct CommandLine;

// Runs what the command line asks for that needs no window (help, version,
// an error, --query, --serve) and hands the rest to startWindow (the window,
// and --changes --notify, whose notifications the window program sends). Both the
// program and its window part start here, so the two read the command line
// alike. Returns the exit status.
using TWindowStart = int (*)(int argc, char **argv, const CommandLine &line);
int runProgramModes(int argc, char **argv, TWindowStart startWindow);
