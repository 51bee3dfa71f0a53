#pragma once

#include "platform/ShortText.h"

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>

// Where a query given on the command line goes: user@host as the window takes
// it, or a finger: address as links write it:
//     finger://host                 the user list of host
//     finger://host[:port]/user     user at host; the port is 79 unless given
//     finger://user@host[:port]     user at host
//     finger://[::1]:7979/user      an address literal in brackets
//     finger:user@host              without the two slashes
// The user part of a finger: address is percent-decoded. In either form, a
// user or host that holds a line break or a NUL byte is refused: the request
// must stay one line. So is a user@host longer than 255 bytes, and a user or
// host of a finger: address that is: cut to fit, it would ask someone else.
struct FingerAddress
{
    ShortText user;
    ShortText host;
    uint16_t port = 79;
};

struct FingerAddressParse
{
    bool ok = false;
    FingerAddress address;
    QString error; // when not ok: the message for the user
};

// The host box's text: a host name or address, host:port, or [IPv6]:port.
// A bare IPv6 literal (two colons or more, no brackets) is all host, and so
// is a literal in brackets without a port (the socket layer takes both).
struct HostPortParse
{
    bool ok = false;
    ShortText host;
    std::optional<uint16_t> port; // none when the text names no port
    QString error; // when not ok: the message for the user
};
HostPortParse SplitHostPort(const ShortText &text);

// The host box's text that SplitHostPort reads back as host and port:
// host:port, an IPv6 literal in brackets. A text that would not fit a host
// box is the host alone.
ShortText JoinHostPort(const ShortText &host, uint16_t port);

// True when text starts with the scheme "finger:" (in any case).
bool isFingerUrl(QByteArrayView text);

// user@host is split by SplitUserHost and fails only on a line break or a NUL
// byte or when longer than 255 bytes (an empty host is left to the query,
// which then does nothing); a
// finger: address fails with a message when it is malformed or names no host.
FingerAddressParse ParseFingerAddress(QByteArrayView text);
