#pragma once

// Shared between the socket and the look-up halves of the sockets library.
namespace SocketsLib::detail {

bool started();
void setLastError(int error);
void startLookups();
void stopLookups();

} // namespace SocketsLib::detail
