#pragma once

struct CommandLine;

// tolvane --lint-plan FILE...: the plan checks on each file, one line per
// finding on standard output. Returns 0 when every file is clean, 1 when any
// has a finding, 2 when any cannot be read.
int runLintMode(const CommandLine &line);
