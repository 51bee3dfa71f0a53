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

    // The text shown for a line: UTF-8 where the bytes are valid UTF-8, else
    // Latin-1; a carriage return at its end hidden; every other control
    // character but the tab written out in plain ASCII that any font draws,
    // as the terminal mode writes it: ^@ to ^_ and ^? for the ASCII ones,
    // \x80 to \x9F for C1 controls, \u2028 and \u2029 for the line and
    // paragraph separators. So no byte of the reply can steer the screen and
    // none is drawn like a blank.
    static QString displayLine(const ShortText &line);

signals:
    // Lines from firstChanged to the end are new or changed; the lines before
    // it are as they were. After clear() or the 200-line rule it is 0.
    void linesChanged(qsizetype firstChanged);

private:
    QList<ShortText> m_lines;
};
