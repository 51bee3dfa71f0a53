/*
 * Decides who gets a slot, who waits and who is turned away, purely from the table, waiters and
 * time passed in. Only the rules are stored, so the caller has to carry out each decision and
 * update its own records. arrive judges a newcomer once; review yields one step per call and has
 * to be asked again with the updated state.
 */
#include "server/Admission.h"

#include <algorithm>
#include <map>

Admission::Decision Admission::arrive(const Slots &table, const std::vector<Waiter> &waiters,
    const Waiter &newcomer, qint64 now) const
{
    // A limit of 0 or less turns this check off. held leaves the newcomer out: with a limit of 3,
    // two slots and one queued place already refuse it.
    if (m_rules.perSourceLimit > 0) {
        const auto held = std::count_if(table.begin(), table.end(), [&](const Slot &s) {
            return s.occupied && s.source == newcomer.source;
        }) + std::count_if(waiters.begin(), waiters.end(), [&](const Waiter &w) {
            return w.source == newcomer.source;
        });
        if (held >= m_rules.perSourceLimit)
            return {Action::BusyOverSourceLimit};
    }
    if (const int n = freeSlot(table); n != -1)
        return {Action::Admit, n};
    if (!newcomer.endsNoTransfer) {
        if (const int n = slowTransfer(table, now); n != -1)
            return {Action::EndTransfer, n};
    }
    if (everyRequestIn(table))
        return {Action::Busy};
    if (int(waiters.size()) < QueueLimit)
        return {Action::Queue};
    std::map<uint64_t, int> places;
    for (const Waiter &w : waiters)
        ++places[w.prefix];
    // The newcomer counts towards its own total. If the largest prefix has 10 places and its own
    // has 9, own is 10 and it is refused; with 8, the largest prefix gives up a place. If its own
    // prefix is the largest, own is one more than most, so it is refused too.
    const int own = places[newcomer.prefix] + 1;
    const auto most = std::max_element(places.begin(), places.end(),
        [](const auto &a, const auto &b) { return a.second < b.second; });
    if (most->second <= own)
        return {Action::Busy};
    for (int i = int(waiters.size()) - 1; i >= 0; --i) {
        if (waiters[size_t(i)].prefix == most->first)
            return {Action::Queue, -1, i};
    }
    return {Action::Busy};
}

std::optional<Admission::Decision> Admission::review(
    const Slots &table, const std::vector<Waiter> &waiters, qint64 now, int placesFreed) const
{
    if (waiters.empty())
        return std::nullopt;
    for (size_t i = 0; i < waiters.size(); ++i) {
        if (now - waiters[i].arrivedAt >= m_rules.waitLimitMs)
            return Decision {Action::BusyWaiter, -1, int(i)};
    }
    // A free slot alone is not enough: with placesFreed at 0 it is left for the next arrival.
    if (const int n = freeSlot(table); n != -1 && placesFreed > 0)
        return Decision {Action::Seat, n, firstWaiter(waiters, false)};
    if (const int n = silentSlot(table, now); n != -1)
        return Decision {Action::GiveUp, n, firstWaiter(waiters, false)};
    if (const int n = slowTransfer(table, now); n != -1) {
        if (const int w = firstWaiter(waiters, true); w != -1)
            return Decision {Action::EndTransfer, n, w};
    }
    if (everyRequestIn(table))
        return Decision {Action::BusyWaiter, -1, 0};
    return std::nullopt;
}

qint64 Admission::nextReviewAt(const Slots &table, const std::vector<Waiter> &waiters) const
{
    if (waiters.empty())
        return -1;
    qint64 next = -1;
    const auto sooner = [&next](qint64 at) { next = next == -1 ? at : std::min(next, at); };
    for (const Waiter &w : waiters)
        sooner(w.arrivedAt + m_rules.waitLimitMs);
    // These sums match the >= tests in silentSlot and review, so a review at exactly that time
    // finds the grace or wait ended.
    for (const Slot &s : table) {
        if (s.occupied && !s.requestIn)
            sooner(s.admittedAt + GraceMs);
    }
    return next;
}

bool Admission::isSlow(const Slot &slot, qint64 now) const
{
    if (m_rules.minimumRate <= 0 || !slot.occupied || !slot.waitingForReader
        || slot.transferStart < 0)
        return false;
    if (slot.onProbation)
        return !keepsUp(slot);
    const qint64 age = slot.lookedAt - slot.transferStart;
    // An age of 0 would divide by zero below, and a takenOverSpan of -1 would pass for a very low
    // rate.
    if (now - slot.transferStart < RateWindowMs || age <= 0 || slot.takenOverSpan < 0
        || slot.spanMs < RateWindowMs)
        return false;
    const qint64 overWindow = slot.takenOverSpan * 1000 / slot.spanMs;
    const qint64 average = slot.taken * 1000 / age;
    return overWindow < m_rules.minimumRate && average < m_rules.minimumRate;
}

bool Admission::leavesProbation(const Slot &slot) const
{
    return slot.onProbation && keepsUp(slot);
}

bool Admission::keepsUp(const Slot &slot) const
{
    // The earliest proof comes 6000 ms after the start: 1000 to settle, then a span of 5000.
    return slot.transferStart >= 0 && slot.takenOverSpan >= 0 && slot.spanMs >= RateWindowMs
        && slot.spanStart >= slot.transferStart + ProbationSettleMs
        && slot.takenOverSpan * 1000 / slot.spanMs >= m_rules.minimumRate;
}

int Admission::slowTransfer(const Slots &table, qint64 now) const
{
    int found = -1;
    const auto before = [&](int n) {
        const Slot &a = table[size_t(n - 1)];
        if (found == -1)
            return true;
        const Slot &b = table[size_t(found - 1)];
        if (a.onProbation != b.onProbation)
            return a.onProbation;
        if (a.onProbation)
            return a.admission < b.admission;
        // Cross-multiplying compares the rates without rounding: 10000 bytes in 5000 ms against
        // 11000 in 6000 gives 60 million against 55 million, so the second is slower. isSlow lets
        // only positive spans get here.
        return a.takenOverSpan * b.spanMs < b.takenOverSpan * a.spanMs;
    };
    for (int n = 1; n <= SlotCount; ++n) {
        if (isSlow(table[size_t(n - 1)], now) && before(n))
            found = n;
    }
    return found;
}

int Admission::silentSlot(const Slots &table, qint64 now) const
{
    int found = -1;
    for (int n = 1; n <= SlotCount; ++n) {
        const Slot &s = table[size_t(n - 1)];
        if (!s.occupied || s.requestIn || now - s.admittedAt < GraceMs)
            continue;
        if (found == -1 || s.admission < table[size_t(found - 1)].admission)
            found = n;
    }
    return found;
}

int Admission::firstWaiter(const std::vector<Waiter> &waiters, bool mayEndTransfer)
{
    int found = -1;
    for (size_t i = 0; i < waiters.size(); ++i) {
        const Waiter &w = waiters[i];
        if (mayEndTransfer && w.endsNoTransfer)
            continue;
        // With the oldest first, the first request found wins at once; found keeps the oldest
        // without one as the fallback.
        if (w.requestIn)
            return int(i);
        if (found == -1)
            found = int(i);
    }
    return found;
}

bool Admission::everyRequestIn(const Slots &table)
{
    // Free slots count as satisfied, so an empty table gives true.
    return std::all_of(
        table.begin(), table.end(), [](const Slot &s) { return !s.occupied || s.requestIn; });
}

int Admission::freeSlot(const Slots &table)
{
    for (int n = SlotCount; n >= 1; --n) {
        if (!table[size_t(n - 1)].occupied)
            return n;
    }
    return -1;
}
