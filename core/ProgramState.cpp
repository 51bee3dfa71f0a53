/*
 * Holds the one shared program state, built on the first call.
 */
#include "core/ProgramState.h"

TProgramState &Program()
{
    static TProgramState state;
    return state;
}
