#include "app/ReplyMemo.h"

#include "platform/UserMessages.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

TReplyMemo::TReplyMemo(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Tab goes on to the buttons: nothing can be typed here.
    setTabChangesFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(RefreshDelayMs);
    connect(&m_refreshTimer, &QTimer::timeout, this,
        [this] { UserMessages::guarded([&] { refresh(); }); });
    connect(&m_lines, &ReplyView::linesChanged, this, &TReplyMemo::linesChanged);
}

void TReplyMemo::linesChanged(qsizetype firstChanged)
{
    firstChanged = qMax<qsizetype>(0, firstChanged);
    m_pendingFrom = m_pendingFrom < 0 ? firstChanged : qMin(m_pendingFrom, firstChanged);
    // An emptied view is drawn at once: it costs nothing, and the reply that
    // follows is then shown without delay.
    if (m_lines.lineCount() == 0) {
        refresh();
        return;
    }
    if (m_refreshTimer.isActive())
        return;
    const qint64 since = m_sinceDrawn.isValid() ? m_sinceDrawn.elapsed() : RefreshDelayMs;
    if (since >= RefreshDelayMs)
        refresh();
    else
        m_refreshTimer.start(int(RefreshDelayMs - since));
}

void TReplyMemo::refresh()
{
    m_refreshTimer.stop();
    if (m_pendingFrom < 0)
        return;
    const qsizetype firstChanged = m_pendingFrom;
    m_pendingFrom = -1;

    QScrollBar *bar = verticalScrollBar();
    const bool followEnd = bar->value() == bar->maximum();

    const QTextBlock first = document()->findBlockByNumber(int(firstChanged));
    const bool rebuild = firstChanged <= 0 || !first.isValid();
    const qsizetype start = rebuild ? 0 : firstChanged;

    QString text;
    const QList<ShortText> &all = m_lines.lines();
    for (qsizetype i = start; i < all.size(); ++i) {
        if (i > start)
            text += u'\n';
        text += ReplyView::displayLine(all[i]);
    }

    if (rebuild) {
        setPlainText(text);
    } else {
        // Replace the changed lines (the open one and any after it) in one edit.
        QTextCursor cursor(first);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.insertText(text);
    }
    if (followEnd)
        bar->setValue(bar->maximum());
    // Emptying the view costs nothing: it does not hold back the next redraw.
    if (all.isEmpty())
        m_sinceDrawn.invalidate();
    else
        m_sinceDrawn.start();
}
