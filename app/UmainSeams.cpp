// The main window's hooks for the Finger client, the Finger server and the
// options dialog. Until those are wired in, each does nothing.
#include "app/Umain.h"

#include "sockets/ClientSocket.h"

void TForm1::CreateServerSocket() { }

void TForm1::InitConnectionTable() { }

void TForm1::StartServer() { }

void TForm1::StopServer() { }

int TForm1::CountActiveSlots() const
{
    return 0;
}

void TForm1::FreeSockets()
{
    delete ClientSocket;
    ClientSocket = nullptr;
}
