// The program's entry point stays thin: everything lives in the libraries.
#include "app/ProgramMain.h"

int main(int argc, char **argv)
{
    return runProgram(argc, argv);
}
