// The main window's hooks for the Finger client and the options dialog that
// are not wired in elsewhere (the server's are in UmainServer.cpp).
#include "app/Umain.h"

#include "sockets/ClientSocket.h"

void TForm1::FreeSockets()
{
    delete ClientSocket;
    ClientSocket = nullptr;
    FreeServerSocket();
}
