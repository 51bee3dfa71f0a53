#pragma once

// tolvane --init: writes a settings file with the defaults into the user's
// settings directory ($XDG_CONFIG_HOME/tolvane/tolvane.ini), never replacing
// one; the program itself never creates the file. Returns the exit status.
int runInitMode();

// tolvane --settings-file: prints the path of the settings file the program
// would use, found along its search path; status 1 when there is none.
int runSettingsFileMode();
