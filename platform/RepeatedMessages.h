#pragma once

#include <QHash>
#include <QString>

#include <chrono>
#include <optional>

// Holds back repeats of a message written to a terminal or a journal: a server
// under attack would otherwise write a line for every client reset. Each kind
// of message (its whole text) is written at most once per period; the next one
// written after the period tells how many were left out in between.
class RepeatedMessages
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds Period {10};
    // Beyond this many kinds, those whose period has passed are forgotten.
    static constexpr qsizetype Capacity = 256;

    // The line to write for text at now, or nothing when it is left out.
    std::optional<QString> admit(const QString &text, Clock::time_point now);

private:
    struct Kind
    {
        Clock::time_point written;
        int leftOut = 0;
    };
    void forgetOld(Clock::time_point now);

    QHash<QString, Kind> m_kinds;
};
