#pragma once

// tolvane --serve: the Finger server without a window, on a QCoreApplication,
// with the settings file's server directory and port; messages go to standard
// error. Runs until SIGINT or SIGTERM (exit status 0); 1 when it cannot listen.
int runServeMode(int argc, char **argv);
