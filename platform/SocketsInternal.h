#pragma once

#include "platform/SocketHandle.h"

#include <QPointer>
#include <QSocketNotifier>

#include <cstdint>
#include <map>
#include <memory>

// Shared between the socket and the look-up halves of the sockets library.
namespace SocketsLib::detail {

bool started();
void startLookups();
void stopLookups();

// Shared between the readiness half and the socket calls.
struct Entry
{
    int fd = -1;
    TSocketHandle handle = INVALID_SOCKET_HANDLE;
    QPointer<QObject> window;
    unsigned msg = 0;
    long events = 0;
    bool listening = false;
    bool connecting = false;
    bool connected = false;
    bool ipv6 = false; // made with family 23: takes IPv6 addresses only
    bool failed = false;
    bool readPending = false;
    bool writeArmed = false;
    bool closeReported = false;
    // The peer's end came and nothing was left unread: after the end no byte
    // can follow, so there is nothing to ask the system about any more.
    bool readToEnd = false;
    bool acceptPending = false; // FD_ACCEPT reported, no accept since
    bool acceptHeld = false; // ... and the listener came up again: not watched until then
    uint32_t watched = 0; // the epoll interest now registered, 0 = not in the epoll set
};

struct Engine
{
    int epollFd = -1;
    int spareFd = -1; // given up for a moment so that accept can drop a connection at EMFILE
    std::unique_ptr<QSocketNotifier> notifier;
    std::map<TSocketHandle, Entry> entries;
};

extern Engine *g_engine;

int fail(int error);
Entry *find(TSocketHandle s);
// find for a call on s: without an entry, the last error says why (no such
// socket, or the library not started) and the caller returns SOCKET_ERROR.
Entry *findOrFail(TSocketHandle s);
int unreadBytes(const Entry &e);
void refresh(Entry &e, bool recheck = false);
void report(Entry &e, uint16_t event, int error = 0);
void closeEntryFd(Entry &e);
int openSpare();
TSocketHandle adopt(int fd, bool connected, bool ipv6);

} // namespace SocketsLib::detail
