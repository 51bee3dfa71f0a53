#pragma once

#include <QByteArray>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>

// Recent answers of reverse look-ups, kept for a short while as a name-service
// cache would. A server asks for the name of every peer; without this, each
// request costs a resolver round trip on another thread. Failures are kept as
// long as names: a peer whose resolver never answers costs one look-up per
// while, not one per connection.
class ReverseLookupCache
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds Lifetime {10};
    static constexpr std::size_t Capacity = 1024;

    struct Entry
    {
        int error = 0;
        QByteArray reply;
        Clock::time_point stored;
    };

    std::optional<Entry> find(uint32_t address, Clock::time_point now) const;
    // Any answer: a name, "no such name", or no answer in time.
    void store(uint32_t address, int error, const QByteArray &reply, Clock::time_point now);
    void clear() { m_entries.clear(); }

private:
    std::map<uint32_t, Entry> m_entries;
};
