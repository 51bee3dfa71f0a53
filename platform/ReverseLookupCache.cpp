/*
 * Keeps look-up results by address; find hides an expired entry without erasing it, and store
 * sweeps such entries out when a new address meets a full map.
 */
#include "platform/ReverseLookupCache.h"

std::optional<ReverseLookupCache::Entry> ReverseLookupCache::find(
    uint32_t address, Clock::time_point now) const
{
    const auto it = m_entries.find(address);
    if (it == m_entries.end() || now - it->second.stored >= Lifetime)
        return std::nullopt;
    return it->second;
}

void ReverseLookupCache::store(
    uint32_t address, int error, const QByteArray &reply, Clock::time_point now)
{
    // Replacing the entry of a known address does not grow the map, so it needs no room made.
    if (m_entries.size() >= Capacity && !m_entries.count(address)) {
        // Drop what has expired; a cache still full of fresh names starts over.
        for (auto it = m_entries.begin(); it != m_entries.end();)
            it = now - it->second.stored >= Lifetime ? m_entries.erase(it) : std::next(it);
        if (m_entries.size() >= Capacity)
            m_entries.clear();
    }
    m_entries[address] = Entry {error, reply, now};
}
