#pragma once

#include <QtGlobal>

#include <array>
#include <cstdint>

// The sources (as the connection table keys them) whose transfers were ended
// lately for taking their answers too slowly. A slow reader that is cut off
// and connects again at once would otherwise come back as a fresh transfer,
// which its grace keeps from being judged, and each such return would cut the
// next slow reader: within moments every slot is fresh and a normal client
// finds no room. Kept for a short while only, in a small table where the
// oldest gives way, so that no peer can make it grow. Times are milliseconds
// of the server's clock.
class SlowSources
{
public:
    static constexpr qint64 MemoryMs = 10000;
    static constexpr int Capacity = 64;

    // A transfer from source was ended for slowness at now; a source already
    // known is remembered from now on.
    void remember(uint64_t source, qint64 now);
    // Whether source had a transfer ended for slowness less than MemoryMs before now.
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
