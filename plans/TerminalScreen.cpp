#include "plans/TerminalScreen.h"

TerminalScreen TerminalScreen::draw(const QString &text, int columns)
{
    TerminalScreen screen;
    QString row;
    int column = 0;
    const auto endRow = [&](bool wrap) {
        screen.rows.append(row);
        screen.wrapped.append(wrap);
        row.clear();
        column = 0;
    };
    screen.firstRowOfLine.append(0);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\n') {
            endRow(false);
            screen.firstRowOfLine.append(int(screen.rows.size()));
            continue;
        }
        // A terminal wraps only when a character comes after the last column.
        if (column >= columns)
            endRow(true);
        if (c == u'\t') {
            // A tab stops at the last column rather than wrapping.
            const int stop = qMin(columns - 1, (column / 8 + 1) * 8);
            row += QString(qMax(stop - column, 0), u' ');
            column = qMax(stop, column);
            continue;
        }
        row += c;
        if (c.isHighSurrogate() && i + 1 < text.size())
            row += text[++i];
        ++column;
    }
    endRow(false);
    return screen;
}
