#pragma once

#include "platform/ShortText.h"

#include <cstdint>

// What the server has done since it last started listening.
struct ServerCounters
{
    qint64 PlanAnswers = 0; // requests answered with their plan file
    qint64 DefaultsAnswers = 0; // requests answered with defaults.pln
    qint64 NoFileAnswers = 0; // requests answered with the no-file line
    qint64 BusyAnswers = 0; // clients that found all five slots taken
    qint64 IdleEnded = 0; // connections ended by the idle limit
    qint64 PerSourceRefused = 0; // clients over serverpersource
    qint64 Resets = 0; // connections the server ended with a reset
    qint64 PeerFaults = 0; // connections that broke by their peer's doing (a reset, a close)
    qint64 GaveWay = 0; // silent slots that gave their place up to a waiting newcomer
};

// How a logged request was answered.
enum class RequestOutcome { Plan, Defaults, NoFile };

// One request as the connection log records it, with the request as the
// client sent it (the log's escapes are the log's own).
struct LoggedRequest
{
    qint64 WhenMs = 0; // milliseconds since the epoch: the date's text costs more than a request
    ShortText Peer; // the peer's name, or its address when it has none
    ShortText Request; // without its CR LF, as the log names it
    RequestOutcome Outcome = RequestOutcome::Plan;
};

// What a slot is doing, as a view shows it.
enum class SlotState {
    Free,
    ReadingRequest,
    WaitingForName, // the request is complete; the peer's name is being looked up
    Sending,
    Closing, // the client has closed its side; the answer ends
};

// One slot of the table at a moment.
struct SlotView
{
    SlotState State = SlotState::Free;
    ShortText PeerAddress;
    ShortText PeerName; // empty until the look-up has given it
    ShortText Request; // as received so far, CR LF included once complete
    qint64 AgeMs = 0; // since the slot was admitted
    qint64 BytesSent = 0;
    qint64 PlanSize = 0;
};

// Who watches a FingerServer: the server window. Both calls come from inside
// the server's handlers: they must return at once, and call nothing of the
// server. The server calls them only while an observer is set, so an
// unobserved server does no work for it.
class ServerObserver
{
public:
    virtual ~ServerObserver() = default;
    // Something of the slots, the counters or the listening socket changed.
    virtual void serverChanged() = 0;
    // A log line was written (or would have been, with the log closed).
    virtual void requestLogged(const LoggedRequest &request) = 0;
};
