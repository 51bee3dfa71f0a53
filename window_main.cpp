// The window part of the program, which tolvane starts when a window is asked for.
#include "app/ProgramMain.h"

int main(int argc, char **argv)
{
    return runProgram(argc, argv);
}
