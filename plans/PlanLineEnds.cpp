/*
 * Counts, classifies and converts the line ends of a plan held in memory. count() tells CR LF from
 * a bare LF by the byte before each line feed, and kindOf() and oddLines() build on its result.
 * convert() works alone in one pass.
 */
#include "plans/PlanLineEnds.h"

namespace PlanLineEnds {

Count count(QByteArrayView bytes)
{
    Count result;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // "a\r\nb\nc" gives one of each: the last line has no line feed and adds nothing, nor does
        // a carriage return elsewhere.
        if (bytes[i] == '\n')
            ++(i > 0 && bytes[i - 1] == '\r' ? result.crLf : result.lf);
    }
    return result;
}

QList<qsizetype> oddLines(QByteArrayView bytes)
{
    const Count ends = count(bytes);
    QList<qsizetype> lines;
    if (kindOf(ends) != Kind::Mixed)
        return lines;
    // On a tie the bare LF is the odd one out: Finger sends CR LF.
    const bool oddIsCrLf = ends.lf > ends.crLf;
    qsizetype line = 1;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\n')
            continue;
        if ((i > 0 && bytes[i - 1] == '\r') == oddIsCrLf)
            lines.append(line);
        ++line;
    }
    return lines;
}

Kind kindOf(const Count &count)
{
    if (count.crLf == 0 && count.lf == 0)
        return Kind::None;
    // Some line feed exists by now, so a zero on one side means the other kind is the only one.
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
        // For CrLf, "a\r\nb\n" becomes "a\r\nb\r\n": the old CR is dropped here and written again
        // with its LF, so it is not doubled.
        if (byte == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue; // the line feed that follows writes the chosen end
        if (byte == '\n' && to == Kind::CrLf)
            out.append('\r');
        out.append(byte);
    }
    return out;
}

} // namespace PlanLineEnds
