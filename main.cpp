// The program's entry point stays thin: everything lives in the libraries.
#include "app/ProgramMain.h"
#include "platform/ProcessStart.h"

int main(int argc, char **argv)
{
    // Before anything is opened, in every mode.
    ProcessStart::prepare();
    return runProgram(argc, argv);
}
