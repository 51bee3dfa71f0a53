#pragma once

#include <QtGlobal>

#include <array>
#include <cstdint>

// The sources (as the connection table keys them) that lately had a slot
// ended for one reason; the server keeps one memory for transfers cut for
// slowness and one for slots ended while they waited for their request line.
// A peer that is cut off and connects again at once would otherwise come back
// as a stranger, and each such return would end the next slot, until a normal
// client finds none left to it. Kept for a short while only, in a small table
// where the oldest gives way, so that no peer can make it grow. Times are
// milliseconds of the server's clock.
class SourceMemory
{
public:
    static constexpr qint64 MemoryMs = 10000;
    static constexpr int Capacity = 64;

    // A slot of source was ended at now; a source already known is
    // remembered from now on.
    void remember(uint64_t source, qint64 now);
    // Whether source had a slot ended less than MemoryMs before now.
    bool contains(uint64_t source, qint64 now) const;

private:
    struct Entry
    {
        uint64_t source = 0;
        qint64 since = 0;
    };
    // Oldest first.
    std::array<Entry, Capacity> m_entries {};
    int m_count = 0;
};
