#pragma once

#include "platform/ShortText.h"

#include <QList>
#include <QObject>

// The lines of a Finger reply as the window shows them. Bytes arrive in blocks
// and are split at line feeds; a line that a block leaves open is continued by
// the next; no line grows past 255 bytes; and once the view holds 200 lines the
// next block empties it and leaves a notice. The lines keep their bytes (a
// carriage return before a line feed stays in its line); displayLine() makes
// the text that a view shows.
class ReplyView : public QObject
{
    Q_OBJECT

public:
    static constexpr qsizetype MaxLines = 200;
    static constexpr int MaxBlock = 2000;

    explicit ReplyView(QObject *parent = nullptr);

    // Appends the first count bytes of buffer (0 to MaxBlock; larger counts
    // are cut to MaxBlock, negative ones taken as 0).
    void ShowReply(const char *buffer, int count);
    // Empties the view: it then holds no line.
    void clear();
    // A whole line of the program's own below the reply (the open line is
    // ended first unless it is empty); the line after it is open and empty.
    void appendNote(const ShortText &text);

    qsizetype lineCount() const { return m_lines.size(); }
    const ShortText &line(qsizetype index) const { return m_lines.at(index); }
    const QList<ShortText> &lines() const { return m_lines; }

    // The text shown for a line. A line that holds a multi-byte UTF-8
    // character is read as UTF-8, and any byte of it outside a well-formed
    // sequence is written \xFF; any other line is read as Latin-1, one
    // character per byte. A carriage return at its end is hidden; every other
    // control character but the tab, and every bidirectional or invisible
    // format character, is written in the notation of the terminal mode (^M,
    // \x9B, <U+202E>; see appendControlNotation). So no byte of the reply can
    // steer the screen or reorder what it shows, and none is drawn like a blank.
    static QString displayLine(const ShortText &line);

signals:
    // Lines from firstChanged to the end are new or changed; the lines before
    // it are as they were. After clear() or the 200-line rule it is 0.
    void linesChanged(qsizetype firstChanged);

private:
    QList<ShortText> m_lines;
};
