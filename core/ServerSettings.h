#pragma once

#include "core/TIniFile.h"

#include <cstdint>

class FingerServer;

// Settings of the Finger server beyond the switch and the directory. The
// program reads them only; a user adds them to section "parameters" by hand.
namespace ServerSettings {

// "serverport": the port to listen on, 79 unless a number from 1 to 65535 is
// given (a user without the right to bind port 79 can serve on a higher one).
uint16_t readServerPort(const TIniFile &file);
// "serveridle": seconds a connection may stall before it is ended, 30 unless
// a number of 0 (no limit) or more is given.
int readServerIdle(const TIniFile &file);
// "serveraddress": the one address to listen on (127.0.0.1, ::1, 0.0.0.0 for
// IPv4 only, fe80::1%eth0 ...); empty (the default) for every address of both
// families. The server refuses it when it starts if no client could reach it.
ShortText readServerAddress(const TIniFile &file);
// "serverpersource": the most connections one source (an IPv4 address, or an
// IPv6 /64 network) may hold at once, 0 (no limit beyond the five) unless a
// number above 0 is given.
int readServerPerSource(const TIniFile &file);
// "serverminrate": bytes a second below which a transfer may be ended to make
// room for a newcomer in a full table, 512 unless a number of 0 (never) or
// more is given.
int readServerMinRate(const TIniFile &file);
// "serverhomes": whether the server answers a request for a login of the
// password database from that login's home (~/.plan), and serves a plan of
// the server directory named after a login only when that login owns it;
// off unless 1 (any number but 0) is given. Never as root: --serve refuses.
bool readServerHomes(const TIniFile &file);
// What --serve says when it is started as root with serverhomes on.
QString homesAsRootRefusal();

// Gives server all six, as the window and tolvane --serve both start it.
void configure(FingerServer &server, const TIniFile &file);

} // namespace ServerSettings
