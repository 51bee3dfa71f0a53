#pragma once

#include "client/SelfCheck.h"
#include "core/TIniFile.h"

// The self-check of this user's own server: where it listens, by the
// settings (or by what the running server says), and a name to ask for.
namespace OwnServerCheck {

// The addresses a client on this machine reaches a server at that listens on
// listenAddress ("serveraddress": empty or "::" both loopbacks, "0.0.0.0"
// 127.0.0.1, any other address itself), at port.
QList<SelfCheckTarget> targetsFor(const ShortText &listenAddress, uint16_t port);

// A name with a plan in serverPath: the first *.pln file by name, other than
// defaults.pln, whose name a request can ask for. Empty when there is none;
// origin then says why.
ShortText planNameIn(const ShortText &serverPath, QString *origin);

// The whole plan of the check: the targets for the settings' "serveraddress"
// and port, the name from serverPath, the machine's host name for the last
// line.
SelfCheckPlan planFor(
    const ShortText &listenAddress, uint16_t port, const ShortText &serverPath, int timeOutMs);

// The same from the settings file: "serveraddress", "serverport" and the
// server directory.
SelfCheckPlan planFromSettings(const TIniFile &file, int timeOutMs);

} // namespace OwnServerCheck
