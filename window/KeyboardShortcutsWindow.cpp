/*
 * Shows a fixed list of keys and gestures in a two-column table, opened by F1. shortcuts()
 * supplies the rows, the constructor copies them into the table, and installOn() gives a window
 * the action that finds or creates the list as that window's child. The list is deleted when
 * closed, so whether such a child exists decides between raising the old one and building a new
 * one. The rows only describe keys: apart from F1, none is bound to anything here.
 */
#include "window/KeyboardShortcutsWindow.h"

#include "platform/UserMessages.h"
#include "window/CenterOnScreen.h"
#include "window/FitOnScreen.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPointer>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The native text is for the reader and varies with the platform; the sequence is kept beside it
// unchanged.
TKeyboardShortcuts::Shortcut key(const QKeySequence &sequence, const QString &action)
{
    return {sequence.toString(QKeySequence::NativeText), action, sequence};
}

// A QKeySequence cannot hold a mouse click, so the caller words the keys itself and the sequence
// stays empty.
TKeyboardShortcuts::Shortcut gesture(const QString &keys, const QString &action)
{
    return {keys, action, QKeySequence()};
}

// Serves both as the window's object name and as the name installOn() searches for; if the two
// differed, each F1 would open another list.
const QString ListName = QStringLiteral("KeyboardShortcuts");

} // namespace

QList<TKeyboardShortcuts::Shortcut> TKeyboardShortcuts::shortcuts()
{
    // One key may stand in several rows, because its meaning depends on the window: Alt+O opens
    // Setup from the main window and is Ok inside Setup. Standard keys such as Save take the
    // platform's first binding. A key changed where it is bound has to be changed here by hand.
    return {
        key(Qt::Key_Return, tr("Finger the user at the host (on a button: press that button)")),
        key(Qt::Key_Escape, tr("Stop the running query")),
        key(Qt::ALT | Qt::Key_F, tr("Finger")),
        key(Qt::ALT | Qt::Key_O, tr("Options: open Setup")),
        key(Qt::ALT | Qt::Key_A, tr("About")),
        key(Qt::ALT | Qt::Key_X, tr("Exit")),
        key(Qt::Key_Tab, tr("Next control")),
        key(Qt::SHIFT | Qt::Key_Tab, tr("Previous control")),
        key(Qt::ALT | Qt::Key_Down, tr("Open the list of a box (the queries remembered)")),
        key(QKeySequence::Save, tr("Save Reply As...")),
        key(QKeySequence::Copy,
            tr("Copy the selected text of the reply (in Raw Bytes: the selected rows)")),
        key(QKeySequence::SelectAll, tr("Select all of the reply")),
        key(Qt::CTRL | Qt::Key_Return, tr("Follow the link or finger the name at the text cursor")),
        gesture(tr("Ctrl+click"), tr("Follow a link of the reply")),
        gesture(tr("Ctrl+double-click"), tr("Finger the name that starts a line of the reply")),
        key(Qt::Key_Menu, tr("The reply's menu: copy, save, Show Raw Bytes, Finger This Name")),
        key(Qt::CTRL | Qt::Key_E, tr("Plan editor: the plans of the server directory")),
        key(Qt::CTRL | Qt::Key_D, tr("Watch This Plan: the plan of the reply")),
        key(Qt::CTRL | Qt::SHIFT | Qt::Key_D,
            tr("Watched Plans: the plans you watch and what changed")),
        key(Qt::CTRL | Qt::SHIFT | Qt::Key_S,
            tr("Server window: the slots, counters and requests of the server, Check My Server")),
        key(Qt::Key_F1, tr("This list")),
        key(Qt::ALT | Qt::Key_T, tr("In Setup: Text Font")),
        key(Qt::ALT | Qt::Key_O, tr("In Setup: Ok")),
        key(Qt::Key_Escape, tr("In Setup: close without taking the entries")),
        key(Qt::ALT | Qt::Key_P, tr("In Setup: Plans... (the plan editor)")),
        key(Qt::ALT | Qt::Key_W, tr("In Setup: Server Window (while the server listens)")),
        key(Qt::ALT | Qt::Key_N, tr("In the plan editor: New")),
        key(Qt::ALT | Qt::Key_R, tr("In the plan editor: Rename")),
        key(Qt::ALT | Qt::Key_D, tr("In the plan editor: Delete")),
        key(Qt::ALT | Qt::Key_S, tr("In the plan editor: Save")),
        key(QKeySequence::Save, tr("In the plan editor: Save")),
        key(Qt::ALT | Qt::Key_F,
            tr("In the plan editor: Finger it (the saved plan as the server sends it)")),
        key(QKeySequence::Refresh, tr("In Watched Plans: Check Now")),
        key(Qt::ALT | Qt::Key_N, tr("In Watched Plans: Check Now")),
        key(Qt::ALT | Qt::Key_S, tr("In Watched Plans: Stop Watching")),
        key(Qt::ALT | Qt::Key_R, tr("In Watched Plans: Show Current Reply")),
        key(Qt::ALT | Qt::Key_E, tr("In Watched Plans: Check every (minutes)")),
        key(Qt::ALT | Qt::Key_M, tr("In Watched Plans: Notify me when a watched plan changes")),
        key(QKeySequence::Close, tr("In Watched Plans: close the window")),
    };
}

TKeyboardShortcuts::TKeyboardShortcuts(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(ListName);
    setWindowTitle(tr("Keyboard Shortcuts"));
    const QList<Shortcut> rows = shortcuts();
    m_table = new QTableWidget(int(rows.size()), 2, this);
    m_table->setObjectName(QStringLiteral("ShortcutTable"));
    m_table->setAccessibleName(tr("Keyboard Shortcuts"));
    m_table->setHorizontalHeaderLabels({tr("Key"), tr("Action")});
    m_table->verticalHeader()->hide();
    // Cells of a QTableWidget can be edited by default, so a double click would let the user
    // overwrite a row.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setWordWrap(false);
    for (int row = 0; row < rows.size(); ++row) {
        m_table->setItem(row, 0, new QTableWidgetItem(rows[row].keys));
        m_table->setItem(row, 1, new QTableWidgetItem(rows[row].action));
    }
    // The columns are measured once the cells are filled; before that only the headings would
    // count. The window's width further down is taken from these columns, so it has to come later
    // still.
    m_table->resizeColumnsToContents();
    m_table->horizontalHeader()->setStretchLastSection(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // A Close button has the reject role, so the button box announces it by rejected, not by
    // accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addWidget(buttons);
    const int width = m_table->horizontalHeader()->length() + 40;
    resize(width, 480);
}

QAction *TKeyboardShortcuts::installOn(QWidget *window)
{
    auto *action = new QAction(tr("Keyboard Shortcuts"), window);
    action->setObjectName(QStringLiteral("KeyboardShortcutsAction"));
    action->setShortcut(Qt::Key_F1);
    action->setShortcutContext(Qt::WindowShortcut);
    // The shortcut works through the widgets an action has been added to; being a child of the
    // window is not enough.
    window->addAction(action);
    // The key's handler is still running: the window opens once it has returned.
    connect(
        action, &QAction::triggered, window,
        [window] {
            UserMessages::guarded([&] {
                // Only a new list is fitted and then centred, in that order, because centring
                // needs the final size. A list that is already open keeps the place and size the
                // user gave it. WA_DeleteOnClose takes the child away on closing, so this search
                // comes back empty the next time.
                auto *list = window->findChild<TKeyboardShortcuts *>(ListName);
                if (!list) {
                    list = new TKeyboardShortcuts(window);
                    list->setAttribute(Qt::WA_DeleteOnClose);
                    FitOnScreen(list);
                    CenterOnScreen(list);
                }
                list->show();
                list->raise();
                list->activateWindow();
            });
        },
        Qt::QueuedConnection);
    return action;
}
