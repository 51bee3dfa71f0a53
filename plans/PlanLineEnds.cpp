/*
 * Counts the line ends in a run of bytes, names their kind from the totals, and rewrites them to
 * one kind. A caller can pass count's result to kindOf; convert needs neither and returns a new
 * array.
 */
#include "plans/PlanLineEnds.h"

namespace PlanLineEnds {

Count count(QByteArrayView bytes)
{
    Count result;
    bool firstWasCrLf = false;
    qsizetype line = 1;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\n')
            continue;
        const bool crLf = i > 0 && bytes[i - 1] == '\r';
        // Both totals are still zero only at the first line feed, which sets the end others are
        // compared with: "a\r\nb\nc\n" gives firstDiffering 2.
        if (result.crLf + result.lf == 0)
            firstWasCrLf = crLf;
        else if (crLf != firstWasCrLf && result.firstDiffering == 0)
            result.firstDiffering = line;
        ++(crLf ? result.crLf : result.lf);
        ++line;
    }
    return result;
}

Kind kindOf(const Count &count)
{
    if (count.crLf == 0 && count.lf == 0)
        return Kind::None;
    if (count.lf == 0)
        return Kind::CrLf;
    return count.crLf == 0 ? Kind::Lf : Kind::Mixed;
}

QByteArray convert(QByteArrayView bytes, Kind to)
{
    if (to != Kind::CrLf && to != Kind::Lf)
        return bytes.toByteArray();
    QByteArray out;
    out.reserve(bytes.size() + bytes.size() / 16);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char byte = bytes[i];
        // Only the carriage return right before the line feed is dropped, so "a\r\r\n" made LF
        // becomes "a\r\n".
        if (byte == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue; // the line feed that follows writes the chosen end
        if (byte == '\n' && to == Kind::CrLf)
            out.append('\r');
        out.append(byte);
    }
    return out;
}

} // namespace PlanLineEnds
