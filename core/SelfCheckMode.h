#pragma once

struct CommandLine;

// tolvane --self-check [ADDRESS]: the self-check of a Finger server in the
// terminal, on a QCoreApplication; the rows go to standard output. Returns
// SelfCheck's status (0, 1 or 2).
int runSelfCheckMode(int argc, char **argv, const CommandLine &line);
