#pragma once

#include "client/FingerQuery.h"
#include "client/ReplyLinks.h"
#include "client/ReplyRecord.h"
#include "client/ReplyView.h"
#include "window/RawBytesDialog.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>

#include <functional>

class QAction;
class QMenu;
class QUrl;
class ReplyHighlighter;

// The reply area EMemo: a read-only plain-text view of a ReplyView's lines.
// Text is never taken as markup. The lines change at once with each block of
// a reply. The screen shows a block at once when it has not been redrawn in
// the last few hundredths of a second (so the first bytes of a reply appear
// without delay); otherwise it follows at the end of that time and then
// redraws only the lines changed since, so that a fast, long reply costs
// time in proportion to its length and not one layout per block.
//
// It also keeps the reply's bytes as received (for Save Reply As... and the
// raw view), draws the addresses in it as links, and lets the user follow
// a link (Ctrl+click) or finger a login name that starts a line
// (Ctrl+double-click, Ctrl+Enter, the context menu). Nothing is followed
// without one of those gestures.
class TReplyMemo : public QPlainTextEdit
{
    Q_OBJECT

public:
    static constexpr int RefreshDelayMs = 30;

    explicit TReplyMemo(QWidget *parent = nullptr);
    ~TReplyMemo() override;

    ReplyView &lines() { return m_lines; }
    const ReplyView &lines() const { return m_lines; }
    ReplyRecord &received() { return m_received; }
    const ReplyRecord &received() const { return m_received; }

    // A new query: the lines and the received bytes are emptied; name is the
    // file name Save Reply As... suggests.
    void startReply(const QString &name);
    // One read of the reply: to the lines by their rules, and to the record.
    void appendReply(const char *buffer, int count);

    // Brings the text on the screen up to date with the lines now.
    void refresh();

    // While a query runs the pointer over the text is busy, and assistive
    // technology is told that it runs.
    void setQueryRunning(bool running);
    bool queryRunning() const { return m_queryRunning; }
    // Tells assistive technology how the query ended: the reply area's
    // description becomes the outcome, with the event a screen reader speaks.
    void announceEnd(FingerOutcome outcome, const ShortText &detail);
    // The text of that announcement.
    static QString outcomeText(FingerOutcome outcome, const ShortText &detail, qint64 bytes);

    // The context menu's actions (Save Reply As... is also Ctrl+S in the window).
    QAction *CopyAction = nullptr;
    QAction *SelectAllAction = nullptr;
    QAction *SaveAction = nullptr;
    QAction *RawBytesAction = nullptr;
    QAction *FingerNameAction = nullptr;
    QAction *WatchAction = nullptr; // Watch This Plan: also the window's Ctrl+D
    // The menu for a click at pos (viewport coordinates), with its actions
    // enabled for what lies there; the context menu shows it.
    QMenu *createReplyMenu(const QPoint &pos);

    void saveReply();
    void showRawBytes();
    TRawBytesDialog *rawBytesDialog() const { return m_rawDialog; }

    // The document position of the character under pos (viewport
    // coordinates), or -1 beyond the end of its line.
    int characterAt(const QPoint &pos) const;

    // Seams for the desktop's services: the file dialog of Save Reply As...
    // (returns the chosen path, empty when cancelled) and the desktop's
    // handler for web and gopher links. Each returns the one it replaces.
    using SaveFileChooser = std::function<QString(QWidget *parent, const QString &suggested)>;
    using UrlOpener = std::function<bool(const QUrl &url)>;
    static SaveFileChooser setSaveFileChooser(SaveFileChooser chooser);
    static UrlOpener setUrlOpener(UrlOpener opener);

signals:
    // The user asked to finger name on the host and port of this reply.
    void nameChosen(const QString &name);
    // The user asked to follow a finger: link (its text as it stands).
    void fingerLinkChosen(const QString &address);
    // The user asked to watch the plan this reply is.
    void watchChosen();

protected:
    void changeEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void applyTabStops();
    // The pointer over pos (viewport coordinates): busy while a query runs,
    // a hand over a link while Ctrl is held (only then does a click follow
    // it), else the text pointer.
    void updatePointer(const QPoint &pos, Qt::KeyboardModifiers modifiers);
    void updatePointerHere(Qt::KeyboardModifiers modifiers);
    void setDescription(const QString &text);
    void redrawFrom(qsizetype firstChanged);
    void createActions();
    void enableReplyActions();
    // What lies at a document position: a link over the character there, or
    // the name that starts its line when the position is on it. atCursor
    // also takes the position just after the link or name (a text cursor).
    std::optional<ReplyLink> linkAt(int position, bool atCursor) const;
    std::optional<QString> nameAt(int position, bool atCursor) const;
    void followLink(const ReplyLink &link);

    ReplyHighlighter *m_highlighter = nullptr;
    ReplyView m_lines;
    ReplyRecord m_received;
    QString m_replyName;
    QTimer m_refreshTimer;
    qsizetype m_pendingFrom = -1; // -1: the screen is up to date
    QElapsedTimer m_sinceDrawn; // since the last redraw that showed text
    QString m_menuName; // what Finger This Name of the open menu fingers
    QPoint m_pressPos;
    bool m_doubleClicked = false; // since the last press: the release ends a double-click
    QPointer<TRawBytesDialog> m_rawDialog;
    bool m_queryRunning = false;
};
