#pragma once

struct CommandLine;

// tolvane --query: one Finger query in the terminal, on a QCoreApplication
// (no window is created). Returns the exit status.
int runQueryMode(int argc, char **argv, const CommandLine &line);
