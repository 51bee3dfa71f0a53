#pragma once

#include <cstdint>

struct CommandLine;

// tolvane --query: one Finger query in the terminal, on a QCoreApplication
// (no window is created). Returns the exit status.
int runQueryMode(int argc, char **argv, const CommandLine &line);

// The time-out the window would use: tolvane.ini along the search path, no
// warning when there is none (the default then holds). The terminal modes
// that fetch take it when --timeout is not given.
int32_t settingsTimeOutMs();
