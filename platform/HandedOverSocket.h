#pragma once

#include <QString>

// A listening socket handed over by the service manager (systemd's socket
// activation): the manager opens the port, starts the program when the first
// client knocks and passes the socket as descriptor 3, announced by
// LISTEN_FDS (how many) and LISTEN_PID (for which process). The program then
// needs no privilege for a port below 1024.
struct HandedOverSocket
{
    int descriptor = -1; // -1: none was handed over (or it is unusable, see error)
    bool ipv6 = false; // an IPv6 socket, which may take IPv4 clients too
    QString error; // set when one was announced but cannot be served on

    bool present() const { return descriptor >= 0; }
};

// Takes the socket announced for this process: it must be one listening IPv4
// or IPv6 stream socket, and is made non-blocking and closed on exec. The variables
// are removed from the environment either way, so no child of the program
// takes them for its own.
HandedOverSocket takeHandedOverSocket();
