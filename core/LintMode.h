#pragma once

struct CommandLine;

// tolvane --lint-plan [--format=json] [--fix] FILE...: the plan checks on each
// file, one line per finding (FILE:LINE:COLUMN: severity: text [TLVnnn]) or
// one JSON list on standard output; --fix first makes the line ends CR LF
// and says so on standard error. Returns 0 when every file is clean, 1 when
// any has a finding (left), 2 when any cannot be read.
int runLintMode(const CommandLine &line);
