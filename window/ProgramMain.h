#pragma once

// The whole program behind the window part's main(): reads the command line
// and runs the window (or what the options ask for). Returns the exit status.
int runProgram(int argc, char **argv);
