#pragma once

#include "platform/ShortText.h"

// Reading a Finger request line and choosing the plan file that answers it.
namespace RequestReader {

// Appends a text just received to the request (the first 255 bytes are kept)
// and tells whether the request is now complete. Only the last byte of the
// text just received counts: a line feed in the middle completes nothing, and
// the test is made even when the request is already full.
bool appendReceived(ShortText &request, const ShortText &received);
bool completesRequest(const ShortText &received);

// The name a completed request asks for: "defaults" for a bare CR LF, else the
// request without its last two bytes. A verbose query ("/W", then blanks, then
// a name, as "finger -l" sends it) asks for the name after the blanks; "/W"
// with nothing after it but blanks asks for "defaults".
ShortText PlanName(const ShortText &request);

// The login a completed request may name, for a server that answers from
// the logins' homes: the name PlanName gives, but empty for a request that
// asks for the defaults (so that a login named "defaults" never takes the
// place of defaults.pln).
ShortText LoginName(const ShortText &request);

// The name the connection log shows for a completed request: "defaults" for a
// bare CR LF, else the request without its last two bytes as received (a
// verbose "/W joe" is logged so).
ShortText LoggedName(const ShortText &request);

// Whether name can be used as a file name inside the server directory: no
// directory step or drive ("/", "\", ":"), and no control character (a NUL
// would end the path early and name another file of the directory).
bool isPlainFileName(const ShortText &name);

// serverPath + "/" + PlanName + ".pln"; empty when the request names no plan
// file (an unusable name, or a path longer than 255 bytes).
ShortText PlanFilePath(const ShortText &serverPath, const ShortText &request);

} // namespace RequestReader
