#pragma once

#include "core/TIniFile.h"

struct TProgramState;

// The start-up that the window and the headless server share: the settings
// file along the search path, the server directory and the connection log.
// Each failure is shown and start-up goes on.
namespace StartupSteps {

// Finds tolvane.ini ("Warning: Ini file not found." when there is none) and
// reads the server directory, the server switch and the log path into state.
TIniFile readStartSettings(TProgramState &state);
// Creates the server directory when it is missing.
void prepareServerDirectory(const ShortText &serverPath);
void openLog(TProgramState &state);

// The three steps in order; the settings file for what the caller reads next.
TIniFile run(TProgramState &state);

} // namespace StartupSteps
