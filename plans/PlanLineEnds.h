#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// The line ends of a plan. Finger sends lines ending in CR LF; many editors
// write a bare LF. A file keeps the ends it has until its writer picks others.
namespace PlanLineEnds {

enum class Kind {
    None, // no line feed at all
    CrLf, // every line feed comes after a carriage return
    Lf, // no line feed does
    Mixed,
};

struct Count
{
    qsizetype crLf = 0;
    qsizetype lf = 0;
};

// The lines (from 1) whose end differs from most lines' end, in order: those
// that end in a bare LF when most (or half) end in CR LF, else those that end
// in CR LF. Empty unless the ends are mixed.
QList<qsizetype> oddLines(QByteArrayView bytes);

Count count(QByteArrayView bytes);
Kind kindOf(const Count &count);
inline Kind kindOf(QByteArrayView bytes)
{
    return kindOf(count(bytes));
}

// Every line end made CR LF (to = CrLf) or a bare LF (to = Lf); a carriage
// return that does not end a line stays. Other kinds leave bytes unchanged.
QByteArray convert(QByteArrayView bytes, Kind to);

} // namespace PlanLineEnds
