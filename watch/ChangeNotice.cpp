/*
 * Picks added lines out of a diff's hunks and rewrites them for display; hunk headers start with @
 * and so drop out with the kept and removed lines.
 */
#include "watch/ChangeNotice.h"

#include "platform/ControlNotation.h"

namespace ChangeNotice {

QString body(const PlanDiff &diff, const NoiseRules &noise)
{
    QStringList lines;
    for (const QByteArrayView line : PlanLines(diff.hunks)) {
        if (lines.size() == MaxLines)
            break;
        if (!line.startsWith('+') || noise.ignores(line.sliced(1)))
            continue;
        QString text = QString::fromUtf8(withControlNotation(line.sliced(1)));
        if (text.size() > MaxLineLength)
            text = text.first(MaxLineLength) + QStringLiteral("...");
        // Escaping comes after the cut, which could otherwise split an entity.
        lines.append(text.toHtmlEscaped());
    }
    return lines.join(u'\n');
}

} // namespace ChangeNotice
