#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Text as a terminal of a fixed width draws it: tabs to the next stop of 8
// columns, and a line longer than the width carried on to the next row (the
// terminal's automatic margin). Each character takes one column.
struct TerminalScreen
{
    static constexpr int Columns = 80;

    // The rows drawn for each line of text (lines end in LF); wrapped says
    // which rows go on in the next one.
    QStringList rows;
    QList<bool> wrapped;
    // For each line of the text, its first row.
    QList<int> firstRowOfLine;

    static TerminalScreen draw(const QString &text, int columns = Columns);
};
