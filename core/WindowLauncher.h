#pragma once

// The window lives in a program of its own, tolvane-window, so that the
// terminal query and the headless server never load the window libraries.
// Replaces this process by it with the same arguments; returns only when it
// cannot be started (exit status 127, with a message on standard error).
int execWindowProgram(int argc, char **argv);
// The same for the watch modes, in tolvane-watch: they need Qt's SQL module.
int execWatchProgram(int argc, char **argv);
