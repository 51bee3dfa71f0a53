/*
 * Keeps the live entries packed at the front of a fixed array, oldest first, which relies on
 * callers passing times that never go back.
 */
#include "server/SourceMemory.h"

#include <algorithm>

void SourceMemory::remember(uint64_t source, qint64 now)
{
    const auto begin = m_entries.begin();
    auto end = begin + m_count;
    end = std::remove_if(begin, end,
        [&](const Entry &e) { return e.source == source || now - e.since >= MemoryMs; });
    m_count = int(end - begin);
    // Still full after the purge: shifting all down by one overwrites the oldest.
    if (m_count == Capacity) {
        std::move(begin + 1, end, begin);
        --m_count;
    }
    m_entries[size_t(m_count++)] = {source, now};
}

bool SourceMemory::contains(uint64_t source, qint64 now) const
{
    const auto end = m_entries.begin() + m_count;
    return std::any_of(m_entries.begin(), end,
        [&](const Entry &e) { return e.source == source && now - e.since < MemoryMs; });
}
