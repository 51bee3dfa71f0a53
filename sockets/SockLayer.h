#pragma once

// The socket layer: event-driven socket components on the program's sockets
// library. Everything runs on the UI thread, inside the Qt event loop.
//
// Making a component: `auto *client = new TClientSocket(owner);` where owner is
// any QObject that frees it (or nullptr: then delete it yourself). The first
// component starts the sockets library; deleting the last one ends it. Freeing a
// component closes its sockets without events.
//
// Binding events: assign std::function members; the sender comes first.
//     client->OnConnect = [this](QObject *, TSocket *s) { if (!s->LastError()) ... };
//     client->OnRead = [this](QObject *, TSocket *s) {
//         char b[2000];
//         int n = s->Receive(b, 2000);
//     };
//     client->OnDisconnect = [](QObject *, TSocket *s) { s->Close(); };
//     client->OnInfo = [](QObject *, TSockInfo code, TSocket *) { ... };
// A client: SetHost("example.org") or SetAddress("127.0.0.1"), SetPort(79),
// then Open(). SetPort looks the port's service name up, and Open the host
// (each running the event loop meanwhile); SetPortNumber sets the port
// without its look-up, and an address literal needs none, so that such a
// client never runs a nested loop. Open
// returns with the connect pending. Then, each from the event loop: OnInfo 1
// and 2 inside Open; OnInfo 3 + OnConnect (or OnConnect alone with LastError
// set, e.g. 10061, when it failed); OnWrite once there is room; OnRead while
// data waits; OnDisconnect when the peer closes. The handler calls the socket
// object's Close, which first hands unread bytes to OnRead, then fires OnInfo 7.
// A server: SetAddress("0.0.0.0") (IPv4) or SetAddress("::") (IPv6, which
// takes IPv4 clients too), SetPort(79), Listen(16); or ListenOn a descriptor
// that listens already (a socket handed over at start). Each connection
// fires OnInfo 9 and OnAccept with a new socket object listed in Clients; then
// OnRead / OnWrite / OnDisconnect with that object. After its Close, the object
// stays valid until the handler returns; the server frees it afterwards.
//
// Failures raise ESockError with a finished message; an exception that leaves
// an event handler is shown through UserMessages::ShowException. While any
// look-up waits, socket events of every component are held back and delivered
// afterwards in order, one per turn of the loop.

#include "sockets/ClientSocket.h"
#include "sockets/ServerSocket.h"
#include "sockets/SockCtrl.h"
#include "sockets/SockErrors.h"
#include "sockets/SockLayerState.h"
#include "sockets/SockTypes.h"
#include "sockets/Socket.h"
