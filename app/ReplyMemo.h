#pragma once

#include "client/ReplyView.h"

#include <QPlainTextEdit>

// The reply area EMemo: a read-only plain-text view of a ReplyView's lines.
// Text is never taken as markup. Each block of a reply updates only the lines
// it changed, so a long reply costs time in proportion to its length.
class TReplyMemo : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit TReplyMemo(QWidget *parent = nullptr);

    ReplyView &lines() { return m_lines; }
    const ReplyView &lines() const { return m_lines; }

private:
    void showLinesFrom(qsizetype firstChanged);

    ReplyView m_lines;
};
