#pragma once

#include "platform/ShortText.h"
#include "platform/UserMessages.h"

#include <cstdint>
#include <stdexcept>

// The socket layer's one exception: a finished English message of at most 255 bytes.
// The error number it was built from rides along (0 for the texts without one),
// so that a caller can tell what the peer did from what the user must act on.
class ESockError : public std::runtime_error
{
public:
    explicit ESockError(const ShortText &message, int error = 0)
        : std::runtime_error(message.bytes().toStdString())
        , m_error(error)
    { }
    ShortText message() const { return ShortText(what()); }
    int error() const { return m_error; }

private:
    int m_error;
};

// An error of one connection that its peer caused: the guard writes it as a
// notice, never as a box (a server expects clients to go away).
class ESockPeerFault : public ESockError, public UserMessages::PeerFault
{
public:
    explicit ESockPeerFault(const ESockError &error)
        : ESockError(error.message(), error.error())
    { }
};

// A reset, an abort, a send or a read after the peer closed.
bool isPeerFault(int Error);

// The text for an error or operation number: empty for 0, "Unknown Error n"
// for a number without a text.
ShortText ErrorText(int Code);

// The message for an error number inside an operation's text.
ShortText SockErrorMessage(int Error, int Operation);

// Raises ESockError with SockErrorMessage(Error, Operation).
[[noreturn]] void RaiseSockError(int Error, int Operation);

// Raises ESockError with the operation's table text used unchanged (20017, 20018, 20020).
[[noreturn]] void RaiseSockText(int Operation);

// Operation numbers of the layer's own texts.
namespace SockOp {
constexpr int FindingAddress = 20001;
constexpr int GetHostByAddr = 20002;
constexpr int GetHostByName = 20003;
constexpr int GetServByName = 20004;
constexpr int GetServByPort = 20005;
constexpr int FindingHost = 20006;
constexpr int Binding = 20007;
constexpr int Connecting = 20008;
constexpr int CreatingSocket = 20009;
constexpr int GetPeerName = 20010;
constexpr int GetSockName = 20011;
constexpr int BytesInBuffer = 20012;
constexpr int Listening = 20013;
constexpr int Receiving = 20014;
constexpr int Sending = 20015;
constexpr int StartingUp = 20016;
constexpr int NoAddress = 20017;
constexpr int NotOpen = 20018;
constexpr int ReverseZero = 20019;
constexpr int AlreadyOpened = 20020;
} // namespace SockOp
