// The reply area's actions: its context menu, Save Reply As..., the raw
// bytes and following a link, with the desktop services they use.
#include "window/ReplyMemo.h"

#include "platform/UserMessages.h"
#include "window/CenterOnScreen.h"
#include "window/FitOnScreen.h"
#include "window/RawBytesDialog.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <utility>

namespace {

QString chooseSaveFile(QWidget *parent, const QString &suggested)
{
    return QFileDialog::getSaveFileName(parent, TReplyMemo::tr("Save Reply As"), suggested);
}

bool openWithDesktop(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

TReplyMemo::SaveFileChooser &saveFileChooser()
{
    static TReplyMemo::SaveFileChooser chooser = chooseSaveFile;
    return chooser;
}

TReplyMemo::UrlOpener &urlOpener()
{
    static TReplyMemo::UrlOpener opener = openWithDesktop;
    return opener;
}

// A file name made of the query (user@host), without anything a path would
// take as a directory or that a shell would trip over.
QString safeFileName(const QString &name)
{
    QString safe;
    for (const QChar c : name)
        safe += c.isLetterOrNumber() || c == u'@' || c == u'.' || c == u'-' || c == u'_' ? c : u'_';
    while (safe.startsWith(u'.'))
        safe.remove(0, 1);
    return safe.isEmpty() ? QStringLiteral("reply.txt") : safe + QStringLiteral(".txt");
}

} // namespace

TReplyMemo::SaveFileChooser TReplyMemo::setSaveFileChooser(SaveFileChooser chooser)
{
    return std::exchange(saveFileChooser(), chooser ? std::move(chooser) : chooseSaveFile);
}

TReplyMemo::UrlOpener TReplyMemo::setUrlOpener(UrlOpener opener)
{
    return std::exchange(urlOpener(), opener ? std::move(opener) : openWithDesktop);
}

void TReplyMemo::createActions()
{
    CopyAction = new QAction(tr("&Copy"), this);
    CopyAction->setShortcut(QKeySequence::Copy);
    // The text area handles its own Ctrl+C and Ctrl+A; the menu only shows them.
    CopyAction->setShortcutContext(Qt::WidgetShortcut);
    connect(CopyAction, &QAction::triggered, this, &QPlainTextEdit::copy);
    SelectAllAction = new QAction(tr("Select &All"), this);
    SelectAllAction->setShortcut(QKeySequence::SelectAll);
    SelectAllAction->setShortcutContext(Qt::WidgetShortcut);
    connect(SelectAllAction, &QAction::triggered, this, &QPlainTextEdit::selectAll);

    SaveAction = new QAction(tr("&Save Reply As..."), this);
    SaveAction->setShortcut(QKeySequence::Save);
    SaveAction->setShortcutContext(Qt::WindowShortcut);
    // Both open a dialog: once the menu's (or the shortcut's) handler has returned.
    connect(
        SaveAction, &QAction::triggered, this,
        [this] { UserMessages::guarded([&] { saveReply(); }); }, Qt::QueuedConnection);
    addAction(SaveAction);
    RawBytesAction = new QAction(tr("Show &Raw Bytes"), this);
    connect(
        RawBytesAction, &QAction::triggered, this,
        [this] { UserMessages::guarded([&] { showRawBytes(); }); }, Qt::QueuedConnection);

    FingerNameAction = new QAction(tr("&Finger This Name"), this);
    FingerNameAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    FingerNameAction->setShortcutContext(Qt::WidgetShortcut);
    connect(FingerNameAction, &QAction::triggered, this, [this] {
        if (!m_menuName.isEmpty())
            emit nameChosen(m_menuName);
    });

    WatchAction = new QAction(tr("&Watch This Plan"), this);
    WatchAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    WatchAction->setShortcutContext(Qt::WindowShortcut);
    connect(WatchAction, &QAction::triggered, this, [this] {
        if (m_received.started())
            emit watchChosen();
    });
    addAction(WatchAction);
}

// Save Reply As... is also the window's Ctrl+S: its state follows the reply,
// never the last context menu, or a menu opened before the first query would
// leave the shortcut dead.
void TReplyMemo::enableReplyActions()
{
    SaveAction->setEnabled(m_received.started());
    RawBytesAction->setEnabled(m_received.started());
    WatchAction->setEnabled(m_received.started());
}

QMenu *TReplyMemo::createReplyMenu(const QPoint &pos)
{
    const QTextCursor selection = textCursor();
    const QString selected = selection.selectedText().trimmed();
    m_menuName.clear();
    if (isReplyName(selected))
        m_menuName = selected;
    else if (const std::optional<QString> name = nameAt(characterAt(pos), false))
        m_menuName = *name;

    CopyAction->setEnabled(selection.hasSelection());
    SelectAllAction->setEnabled(!document()->isEmpty());
    FingerNameAction->setEnabled(!m_menuName.isEmpty());

    auto *menu = new QMenu(this);
    menu->addAction(CopyAction);
    menu->addAction(SelectAllAction);
    menu->addSeparator();
    menu->addAction(SaveAction);
    menu->addAction(RawBytesAction);
    menu->addSeparator();
    menu->addAction(FingerNameAction);
    menu->addSeparator();
    menu->addAction(WatchAction);
    return menu;
}

void TReplyMemo::contextMenuEvent(QContextMenuEvent *event)
{
    // From the keyboard the menu is about the text cursor's place.
    const QPoint pos
        = event->reason() == QContextMenuEvent::Keyboard ? cursorRect().center() : event->pos();
    QMenu *menu = createReplyMenu(pos);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void TReplyMemo::saveReply()
{
    if (!m_received.started())
        return;
    const QString suggested = QDir::home().filePath(safeFileName(m_replyName));
    const QString path = saveFileChooser()(this, suggested);
    if (path.isEmpty())
        return;
    const QString error = m_received.saveTo(path);
    if (!error.isEmpty()) {
        UserMessages::ShowMessage(tr("I can not save the reply to %1: %2").arg(path, error));
        return;
    }
    if (m_received.incomplete())
        UserMessages::ShowMessage(tr("Only the first %1 bytes of the reply could be kept: %2")
                                      .arg(m_received.size())
                                      .arg(m_received.failure()));
}

void TReplyMemo::showRawBytes()
{
    if (!m_received.started())
        return;
    if (!m_rawDialog) {
        m_rawDialog = new TRawBytesDialog(m_received, this);
        m_rawDialog->setAttribute(Qt::WA_DeleteOnClose);
        FitOnScreen(m_rawDialog);
        CenterOnScreen(m_rawDialog);
    }
    m_rawDialog->show();
    m_rawDialog->raise();
    m_rawDialog->activateWindow();
}

void TReplyMemo::followLink(const ReplyLink &link)
{
    if (link.scheme == ReplyLinkScheme::Finger) {
        emit fingerLinkChosen(link.text);
        return;
    }
    const QUrl url(link.text, QUrl::StrictMode);
    static const QStringList schemes {QStringLiteral("gopher"), QStringLiteral("gemini"),
        QStringLiteral("http"), QStringLiteral("https")};
    if (!url.isValid() || !schemes.contains(url.scheme()))
        return;
    if (urlOpener()(url))
        return;
    // The click's handler is still running: the box, with its own event
    // loop, opens once it has returned.
    const QString message = tr("No program of the desktop opens %1").arg(url.toDisplayString());
    QMetaObject::invokeMethod(
        this, [message] { UserMessages::ShowMessage(message); }, Qt::QueuedConnection);
}
