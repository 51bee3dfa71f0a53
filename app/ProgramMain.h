#pragma once

// The whole program behind main(): reads the command line and runs the
// window (or what the options ask for). Returns the exit status.
int runProgram(int argc, char **argv);
