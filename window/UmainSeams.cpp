// The end of the main window's sockets at close: the Finger client's
// component first, then the server's (FreeServerSocket, in UmainServer.cpp).
#include "window/Umain.h"

#include "sockets/ClientSocket.h"

void TForm1::FreeSockets()
{
    delete ClientSocket;
    ClientSocket = nullptr;
    FreeServerSocket();
}
