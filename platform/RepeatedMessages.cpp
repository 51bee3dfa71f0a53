#include "platform/RepeatedMessages.h"

#include <utility>

std::optional<QString> RepeatedMessages::admit(const QString &text, Clock::time_point now)
{
    const auto found = m_kinds.find(text);
    if (found == m_kinds.end()) {
        if (m_kinds.size() >= Capacity)
            forgetOld(now);
        m_kinds.insert(text, Kind {now, 0});
        return text;
    }
    Kind &kind = found.value();
    if (now - kind.written < Period) {
        ++kind.leftOut;
        return std::nullopt;
    }
    const int leftOut = std::exchange(kind.leftOut, 0);
    kind.written = now;
    if (leftOut == 0)
        return text;
    return text + QStringLiteral(" (%1 more like this left out)").arg(leftOut);
}

// A count not yet told is lost with its kind; the number of kinds stays bounded
// whatever the texts.
void RepeatedMessages::forgetOld(Clock::time_point now)
{
    m_kinds.removeIf([now](const auto &entry) { return now - entry.value().written >= Period; });
    if (m_kinds.size() >= Capacity)
        m_kinds.clear();
}
