/*
 * Shows a finger reply as read-only text while it arrives, and lets the reader act on the links
 * and leading names in it. Each chunk of bytes goes both to the record, which counts them, and to
 * the line view, which reports the first line that changed. That report reaches redrawFrom, which
 * draws at once or starts a timer, so that many small chunks share one redraw in refresh. Mouse
 * and key handlers turn a place into a document position and search that block's text afresh, so
 * no list of links has to be kept in step with the text.
 */
#include "window/ReplyMemo.h"

#include "platform/UserMessages.h"
#include "window/ReplyHighlighter.h"
#include "window/TabStops.h"

#include <QAccessible>
#include <QApplication>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolTip>

#include <utility>

namespace {

bool isControlEnter(const QKeyEvent *event)
{
    // Enter on the keypad is a different key and carries KeypadModifier, which is masked out
    // below. Ctrl+Shift+Enter does not match.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    return enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

} // namespace

TReplyMemo::TReplyMemo(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setReadOnly(true);
    // Each redraw edits the document; with undo on, those edits would pile up in its history.
    setUndoRedoEnabled(false);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    // Set after setReadOnly, which chooses interaction flags of its own. Keyboard selection gives
    // the text cursor that Ctrl+Enter acts on.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Tab goes on to the buttons: nothing can be typed here.
    setTabChangesFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Without tracking, moves arrive only while a button is held, and the pointer could not change
    // over a link.
    viewport()->setMouseTracking(true);
    // Named for assistive technology by what it shows, not by its text.
    setAccessibleName(tr("Reply"));
    applyTabStops();
    m_highlighter = new ReplyHighlighter(document(), palette().color(QPalette::Link));
    createActions();
    enableReplyActions();
    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(RefreshDelayMs);
    // An exception must not pass into Qt's event loop, so the timer's redraw runs guarded.
    connect(&m_refreshTimer, &QTimer::timeout, this,
        [this] { UserMessages::guarded([&] { refresh(); }); });
    connect(&m_lines, &ReplyView::linesChanged, this, &TReplyMemo::redrawFrom);
}

TReplyMemo::~TReplyMemo() = default;

// The lines and the record are emptied together, so that the text shown and the byte count
// reported at the end belong to the same reply.
void TReplyMemo::startReply(const QString &name)
{
    m_replyName = name;
    m_lines.clear();
    m_received.start();
    enableReplyActions();
}

void TReplyMemo::appendReply(const char *buffer, int count)
{
    m_received.append(buffer, count);
    m_lines.ShowReply(buffer, count);
}

// Gives the document position of the character under pos, or -1 where there is none, such as to
// the right of a line's end.
int TReplyMemo::characterAt(const QPoint &pos) const
{
    const QTextCursor cursor = cursorForPosition(pos);
    int position = cursor.position();
    // The cursor lands on the nearer edge of a character: take the one under pos.
    if (pos.x() < cursorRect(cursor).left() && cursor.positionInBlock() > 0)
        --position;
    const QTextBlock block = document()->findBlock(position);
    // A block's length includes its separator: "abc" has length 4, so columns 0 to 2 are
    // characters and column 3 is the end of the line.
    return position - block.position() < block.length() - 1 ? position : -1;
}

// The end of a link is exclusive for the mouse. With atCursor a text cursor just behind the last
// character counts too: a link over columns 4 to 9 is found at column 10 only then.
std::optional<ReplyLink> TReplyMemo::linkAt(int position, bool atCursor) const
{
    if (position < 0)
        return std::nullopt;
    const QTextBlock block = document()->findBlock(position);
    const qsizetype column = position - block.position();
    for (const ReplyLink &link : FindReplyLinks(block.text())) {
        if (column >= link.start && (column < link.end() || (atCursor && column == link.end())))
            return link;
    }
    return std::nullopt;
}

// Applies the same end rule as linkAt, but a line has at most one name, the one LeadingReplyName
// finds.
std::optional<QString> TReplyMemo::nameAt(int position, bool atCursor) const
{
    if (position < 0)
        return std::nullopt;
    const QTextBlock block = document()->findBlock(position);
    const qsizetype column = position - block.position();
    const std::optional<ReplyName> name = LeadingReplyName(block.text());
    if (!name || column < name->start || column > name->end()
        || (column == name->end() && !atCursor))
        return std::nullopt;
    return name->text;
}

// Every way the font changes passes through FontChange.
void TReplyMemo::applyTabStops()
{
    setEightColumnTabStops(this);
}

void TReplyMemo::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        applyTabStops();
    if (event->type() == QEvent::PaletteChange && m_highlighter)
        m_highlighter->setLinkColour(palette().color(QPalette::Link));
}

void TReplyMemo::keyPressEvent(QKeyEvent *event)
{
    // On a press of Ctrl itself the event's modifiers already include it, so a link under a
    // resting pointer shows the hand at once.
    if (event->key() == Qt::Key_Control)
        updatePointerHere(event->modifiers());
    if (!isControlEnter(event)) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    event->accept();
    const int position = textCursor().position();
    UserMessages::guarded([&] {
        // A link wins over a name at the same place. With neither, the key does nothing, as the
        // event is already accepted.
        if (const std::optional<ReplyLink> link = linkAt(position, true))
            followLink(*link);
        else if (const std::optional<QString> name = nameAt(position, true))
            emit nameChosen(*name);
    });
}

void TReplyMemo::mousePressEvent(QMouseEvent *event)
{
    // The release compares against this point to tell a click from a drag.
    m_pressPos = event->position().toPoint();
    // Clears a flag left by a double-click whose release returned early, for example one made
    // without Ctrl.
    m_doubleClicked = false;
    QPlainTextEdit::mousePressEvent(event);
}

void TReplyMemo::mouseReleaseEvent(QMouseEvent *event)
{
    QPlainTextEdit::mouseReleaseEvent(event);
    const QPoint pos = event->position().toPoint();
    if (event->button() != Qt::LeftButton || event->modifiers() != Qt::ControlModifier)
        return;
    // A drag selects; only a click follows, and a double-click only once,
    // on its first click.
    if ((pos - m_pressPos).manhattanLength() >= QApplication::startDragDistance()
        || std::exchange(m_doubleClicked, false))
        return;
    UserMessages::guarded([&] {
        if (const std::optional<ReplyLink> link = linkAt(characterAt(pos), false))
            followLink(*link);
    });
}

void TReplyMemo::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A plain double-click selects the word, as in any text area.
    QPlainTextEdit::mouseDoubleClickEvent(event);
    // Qt sends press, release, double-click, release: this flag makes the second release follow
    // nothing.
    m_doubleClicked = true;
    if (event->button() != Qt::LeftButton || event->modifiers() != Qt::ControlModifier)
        return;
    const int position = characterAt(event->position().toPoint());
    // The first click of the pair has already followed the link.
    if (linkAt(position, false))
        return;
    if (const std::optional<QString> name = nameAt(position, false))
        emit nameChosen(*name);
}

void TReplyMemo::mouseMoveEvent(QMouseEvent *event)
{
    QPlainTextEdit::mouseMoveEvent(event);
    updatePointer(event->position().toPoint(), event->modifiers());
}

// A running query outranks a link. Ctrl must be the sole modifier, as in mouseReleaseEvent, so the
// hand appears just where a click would follow.
void TReplyMemo::updatePointer(const QPoint &pos, Qt::KeyboardModifiers modifiers)
{
    Qt::CursorShape shape = Qt::IBeamCursor;
    if (m_queryRunning)
        shape = Qt::BusyCursor;
    else if (modifiers == Qt::ControlModifier && linkAt(characterAt(pos), false))
        shape = Qt::PointingHandCursor;
    viewport()->setCursor(shape);
}

// Ctrl pressed or let go over a link changes the pointer without a move.
void TReplyMemo::updatePointerHere(Qt::KeyboardModifiers modifiers)
{
    const QPoint pos = viewport()->mapFromGlobal(QCursor::pos());
    if (viewport()->rect().contains(pos))
        updatePointer(pos, modifiers);
}

void TReplyMemo::keyReleaseEvent(QKeyEvent *event)
{
    QPlainTextEdit::keyReleaseEvent(event);
    if (event->key() == Qt::Key_Control)
        updatePointerHere(event->modifiers());
}

bool TReplyMemo::viewportEvent(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QPlainTextEdit::viewportEvent(event);
    auto *help = static_cast<QHelpEvent *>(event);
    if (linkAt(characterAt(help->pos()), false))
        QToolTip::showText(help->globalPos(), tr("Ctrl+click to open"), viewport());
    else
        QToolTip::hideText();
    // The event is handled here in both cases, so the base class shows no tip of its own.
    return true;
}

void TReplyMemo::setQueryRunning(bool running)
{
    // A repeated call must not announce the running query again.
    if (running == m_queryRunning)
        return;
    m_queryRunning = running;
    // Uses the modifiers held now, since no event brings them. The shape is set even if the
    // pointer is elsewhere, ready for when it enters the view.
    updatePointer(
        viewport()->mapFromGlobal(QCursor::pos()), QGuiApplication::queryKeyboardModifiers());
    if (running)
        setDescription(tr("Query running..."));
}

// Only a reply closed normally gives its byte count. A stopped query has a fixed text and ignores
// detail; other outcomes show detail if there is one.
QString TReplyMemo::outcomeText(FingerOutcome outcome, const ShortText &detail, qint64 bytes)
{
    switch (outcome) {
    case FingerOutcome::Closed:
        return tr("Reply complete: %1 bytes.").arg(bytes);
    case FingerOutcome::Stopped:
        return tr("Query ended: %1")
            .arg(QCoreApplication::translate("FingerQuery", "Query stopped."));
    default:
        break;
    }
    return detail.isEmpty() ? tr("Query ended.")
                            : tr("Query ended: %1").arg(detail.toDisplayString());
}

void TReplyMemo::announceEnd(FingerOutcome outcome, const ShortText &detail)
{
    setDescription(outcomeText(outcome, detail, m_received.size()));
}

// A screen reader speaks the new description of the reply area: Qt 6.4 has
// no announcement of its own, and the description stays for whoever asks later.
void TReplyMemo::setDescription(const QString &text)
{
    setAccessibleDescription(text);
    QAccessibleEvent changed(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
}

void TReplyMemo::redrawFrom(qsizetype firstChanged)
{
    firstChanged = qMax<qsizetype>(0, firstChanged);
    m_pendingFrom = m_pendingFrom < 0 ? firstChanged : qMin(m_pendingFrom, firstChanged);
    // An emptied view is drawn at once: it costs nothing, and the reply that
    // follows is then shown without delay.
    if (m_lines.lineCount() == 0) {
        refresh();
        return;
    }
    // The waiting redraw will pick up this change through m_pendingFrom; restarting the timer with
    // each chunk would put it off for as long as bytes keep coming.
    if (m_refreshTimer.isActive())
        return;
    // With no earlier drawing the whole delay counts as past, so the text is drawn now. If 10 ms
    // have gone by, the timer runs for RefreshDelayMs less 10.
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
    // Read before the text changes, since new lines raise the maximum. A reader who has scrolled
    // up is not pulled down to the end.
    const bool followEnd = bar->value() == bar->maximum();

    const QTextBlock first = document()->findBlockByNumber(int(firstChanged));
    const bool rebuild = firstChanged <= 0 || !first.isValid();
    const qsizetype start = rebuild ? 0 : firstChanged;

    QString text;
    const QList<ShortText> &all = m_lines.lines();
    for (qsizetype i = start; i < all.size(); ++i) {
        // The break goes between lines and not after the last, so that a line's index stays its
        // block number, which the lookup above relies on.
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
