#pragma once

#include <QtGlobal>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// Who gets one of the server's five slots, who waits for one, who is told
// "Server is busy." and whose connection is ended to make room. The server
// hands in what it knows of its slots, of the newcomers waiting and the time,
// and carries out the decision it gets; nothing here touches a socket.
//
// The rules, in the order they are tried:
//
// 1. A newcomer whose source (an IPv4 address, an IPv6 /64) already holds
//    PerSourceLimit slots and places in the queue together is told busy.
// 2. A newcomer takes a free slot when there is one.
// 3. At a full table, a newcomer takes the place of a slow transfer (rule 7),
//    unless its own source had a transfer ended for slowness lately. The
//    transfer is ended with a reset, so that the reader cannot take the part
//    for the whole.
// 4. At a full table where every slot's client has sent its request line, a
//    newcomer is told busy at once: five clients are served, the sixth is not.
// 5. Otherwise it is not answered yet: it waits, outside the slots, in a
//    queue of QueueLimit, its request read as it comes. When the queue is
//    full, the address prefix (/24 for IPv4, /48 for IPv6) with the most
//    places in it gives up its newest; if that is the newcomer's own prefix
//    (or a tie), the newcomer is told busy instead. So one range cannot fill
//    the queue.
// 6. While a newcomer waits, a slot whose client has sent no request line for
//    GraceMs since its admission gives its place up to it (the one admitted
//    first): it is told busy and closed cleanly, as if it had come sixth. A
//    waiting newcomer whose request line is in comes before one without; of
//    equals, the one that came first. A slot that ends before its request
//    line came (its client left, the idle limit ended it) is a waiter's in
//    the same way; a slot freed by an answer that is complete is not (its
//    newcomer came to a full table of clients that all sent their lines).
// 7. A transfer is slow when, at least RateWindowMs after its start, what its
//    client took over the last RateWindowMs and what it took on average since
//    the start are both below MinimumRate bytes a second (0: no transfer is
//    ever slow). A reader at or above the rate is never ended, whatever its
//    receive buffer, and no transfer is judged in its first seconds. A source
//    whose transfer was ended so is remembered for a while: its next transfer
//    is on probation, counted as slow from its first wait until a window of
//    RateWindowMs that begins ProbationSettleMs or more after its start (what
//    the socket buffers take at once tells nothing of the reader) shows it at
//    or above the rate; then probation ends.
//    Else one slow reader ended for another, back at once, would end the
//    next, each return a fresh transfer that may not be judged.
// 8. A waiting newcomer is told busy when every occupied slot's client has
//    sent its request line and no slow transfer is left to end for it (the
//    answer it would have had on arrival, only later), or when it has waited
//    WaitLimitMs. Whatever a newcomer sees is one of the server's answers.
class Admission
{
public:
    static constexpr int SlotCount = 5;
    static constexpr int QueueLimit = 64;
    static constexpr qint64 GraceMs = 1000;
    static constexpr qint64 RateWindowMs = 5000;
    static constexpr qint64 ProbationSettleMs = 1000;

    // What the server knows of one slot.
    struct Slot
    {
        bool occupied = false;
        uint64_t source = 0;
        uint64_t admission = 0; // order of admission
        qint64 admittedAt = 0;
        bool requestIn = false; // a whole request line has come
        // The transfer waits for its reader to take what was sent.
        bool waitingForReader = false;
        qint64 transferStart = -1; // -1: no transfer
        // At the last look, lookedAt: bytes taken since the start, and over
        // the span of spanMs before it, from spanStart (takenOverSpan -1: not
        // known yet).
        qint64 lookedAt = 0;
        qint64 taken = 0;
        qint64 takenOverSpan = -1;
        qint64 spanMs = 0;
        qint64 spanStart = 0;
        bool onProbation = false;
    };

    // One newcomer waiting (or arriving).
    struct Waiter
    {
        uint64_t source = 0;
        uint64_t prefix = 0;
        qint64 arrivedAt = 0;
        bool requestIn = false;
        // Its source had a transfer ended for slowness lately.
        bool endsNoTransfer = false;
    };

    struct Rules
    {
        int perSourceLimit = 0;
        int minimumRate = 0;
        qint64 waitLimitMs = 30000;
    };

    using Slots = std::array<Slot, SlotCount>; // slot n is Slots[n - 1]

    enum class Action {
        Admit, // the newcomer takes free slot `slot`
        EndTransfer, // slot `slot`'s transfer is ended; the newcomer (or waiter) takes it
        Queue, // the newcomer waits; when `waiter` is not -1, that waiter is told busy first
        Busy, // the newcomer is told busy
        BusyOverSourceLimit, // the same, for its source
        GiveUp, // slot `slot` is told busy; waiter `waiter` takes it
        Seat, // waiter `waiter` takes free slot `slot`
        BusyWaiter, // waiter `waiter` is told busy
    };
    struct Decision
    {
        Action action;
        int slot = -1; // 1 to SlotCount
        int waiter = -1; // index into the waiters, oldest first
        bool operator==(const Decision &) const = default;
    };

    explicit Admission(Rules rules)
        : m_rules(rules)
    { }

    // A newcomer arrives; waiters are those already waiting, oldest first.
    Decision arrive(const Slots &table, const std::vector<Waiter> &waiters, const Waiter &newcomer,
        qint64 now) const;
    // The next step for those waiting, if any: the server carries it out and
    // asks again until there is none. placesFreed: slots that ended before
    // their request line came, not yet given to a waiter.
    std::optional<Decision> review(const Slots &table, const std::vector<Waiter> &waiters,
        qint64 now, int placesFreed = 0) const;
    // When review may next have something to do though nothing else changes
    // (a grace or a wait ends); -1: not before something changes.
    qint64 nextReviewAt(const Slots &table, const std::vector<Waiter> &waiters) const;

    // Rule 7 for one slot at now.
    bool isSlow(const Slot &slot, qint64 now) const;
    // Whether a transfer on probation has shown itself at or above the rate.
    bool leavesProbation(const Slot &slot) const;
    // Whether a transfer has shown itself at or above the rate over a whole
    // window that begins after its first moments.
    bool keepsUp(const Slot &slot) const;

private:
    // The slow transfer to end for a newcomer (on probation first, then the
    // slowest), or -1.
    int slowTransfer(const Slots &table, qint64 now) const;
    // The slot longest past its grace without a request line, or -1.
    int silentSlot(const Slots &table, qint64 now) const;
    // The waiter to serve first: request in, then the oldest; -1 when none.
    static int firstWaiter(const std::vector<Waiter> &waiters, bool mayEndTransfer);
    static bool everyRequestIn(const Slots &table);
    static int freeSlot(const Slots &table);

    Rules m_rules;
};
