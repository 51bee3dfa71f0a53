#pragma once

#include "client/ReplyView.h"

#include <QPlainTextEdit>
#include <QTimer>

// The reply area EMemo: a read-only plain-text view of a ReplyView's lines.
// Text is never taken as markup. The lines change at once with each block of
// a reply; the screen follows within a few hundredths of a second and then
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
};
