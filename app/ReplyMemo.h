#pragma once

#include "client/ReplyView.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTimer>

// The reply area EMemo: a read-only plain-text view of a ReplyView's lines.
// Text is never taken as markup. The lines change at once with each block of
// a reply. The screen shows a block at once when it has not been redrawn in
// the last few hundredths of a second (so the first bytes of a reply appear
// without delay); otherwise it follows at the end of that time and then
// redraws only the lines changed since, so that a fast, long reply costs
// time in proportion to its length and not one layout per block.
class TReplyMemo : public QPlainTextEdit
{
    Q_OBJECT

public:
    static constexpr int RefreshDelayMs = 30;

    explicit TReplyMemo(QWidget *parent = nullptr);

    ReplyView &lines() { return m_lines; }
    const ReplyView &lines() const { return m_lines; }

    // Brings the text on the screen up to date with the lines now.
    void refresh();

private:
    void linesChanged(qsizetype firstChanged);

    ReplyView m_lines;
    QTimer m_refreshTimer;
    qsizetype m_pendingFrom = -1; // -1: the screen is up to date
    QElapsedTimer m_sinceDrawn; // since the last redraw that showed text
};
