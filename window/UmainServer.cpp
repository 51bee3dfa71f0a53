// The main window's Finger server: ServerSocket and the connection table live
// in server/FingerServer, which the window owns; these hooks run it at their
// places in the start-up, the options dialog and the close.
#include "window/Umain.h"

#include "core/ProgramState.h"
#include "core/ServerSettings.h"
#include "server/FingerServer.h"

// Start-up step 2: ServerSocket with the server's handlers bound.
void TForm1::CreateServerSocket()
{
    if (Server)
        return;
    Server = new FingerServer(
        Program().LogFile, [] { return Program().ServerPath; }, this);
}

void TForm1::InitConnectionTable()
{
    if (Server)
        Server->InitConnectionTable();
}

// The server's settings are read at each start, so that a changed settings
// file takes effect with the next Options.
void TForm1::StartServer()
{
    if (!Server)
        return;
    Server->FingerPort = Program().FingerPort;
    if (SettingsFile)
        ServerSettings::configure(*Server, *SettingsFile);
    Server->StartServer();
}

void TForm1::StopServer()
{
    if (Server)
        Server->StopServer();
}

int TForm1::CountActiveSlots() const
{
    return Server ? Server->CountActiveSlots() : 0;
}

// Freeing the server frees ServerSocket, which closes every connection
// without events.
void TForm1::FreeServerSocket()
{
    delete Server;
    Server = nullptr;
}
