#pragma once

// A socket handle of the program's sockets library. Handles are numbered by the
// library itself and never reused within one run, so a notification that
// arrives late for a closed socket can never reach a newer one.
using TSocketHandle = int;
constexpr TSocketHandle INVALID_SOCKET_HANDLE = -1;
