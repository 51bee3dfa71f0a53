/*
 * Brings the program's state from the settings file to an open log. readStartSettings must come
 * first, since it sets the server directory and the log path that the other two steps use;
 * runServeMode calls the steps singly to put its root check between them.
 */
#include "core/StartupSteps.h"

#include "core/ProgramState.h"
#include "core/Settings.h"
#include "platform/FileSystem.h"
#include "platform/UserMessages.h"

#include <QCoreApplication>
#include <QFile>

namespace StartupSteps {

TIniFile readStartSettings(TProgramState &state)
{
    state.SettingsFileName = Settings::findFile();
    if (state.SettingsFileName.isEmpty())
        UserMessages::ShowMessage(
            QCoreApplication::translate("StartupSteps", "Warning: Ini file not found."));
    // Built even when no file was found: on an empty name every read gives its default, so state
    // is filled all the same.
    TIniFile file(state.SettingsFileName);
    state.ServerPath = Settings::readServerPath(file);
    state.FingerServerEnabled = Settings::readFingerServer(file);
    // A log path cut at 255 bytes would name another file: it stays empty then.
    state.LogPath = ConnectionLog::pathIn(state.ServerPath);
    return file;
}

void prepareServerDirectory(const ShortText &serverPath)
{
    if (!ForceDirectories(QFile::decodeName(serverPath.bytes())))
        UserMessages::ShowMessage(ShortText::fromString(QCoreApplication::translate(
                                      "StartupSteps", "Unable to create directory "))
            + serverPath);
}

void openLog(TProgramState &state)
{
    if (!state.LogFile.open(state.LogPath))
        UserMessages::ShowMessage(state.LogFile.failureText());
}

TIniFile run(TProgramState &state)
{
    // The log path is derived from the server directory, so the directory is made before the log
    // is opened.
    TIniFile file = readStartSettings(state);
    prepareServerDirectory(state.ServerPath);
    openLog(state);
    return file;
}

} // namespace StartupSteps
