#include "core/ProgramState.h"

TForm1 *Form1 = nullptr;
TFOptions *FOptions = nullptr;

TProgramState &Program()
{
    static TProgramState state;
    return state;
}
