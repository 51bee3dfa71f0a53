/*
 * Builds a read-only table of keys and the actions they start, and gives a window the F1 key that
 * opens it. One static function makes the rows; the constructor copies the text of each row into
 * the table, while the key sequences stay with the rows for callers that need the key itself. For
 * a captioned control the row looks up the control's own caption in its translation, so the Alt
 * letter shown follows the language in use. installOn() finds an open list by object name among
 * the window's children, and opens a new one only when there is none.
 */
#include "window/KeyboardShortcutsWindow.h"

#include "platform/UserMessages.h"
#include "window/CenterOnScreen.h"
#include "window/FitOnScreen.h"
#include "window/ServerWindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPointer>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

TKeyboardShortcuts::Shortcut key(const QKeySequence &sequence, const QString &action)
{
    // NativeText is localised and depends on the platform, so the sequence is kept beside it for
    // code that needs the key and not its spelling.
    return {sequence.toString(QKeySequence::NativeText), action, sequence};
}

// A button's or a label's Alt key, from its caption in the user's language:
// the German Setup's Text Font is Alt+S, not Alt+T.
TKeyboardShortcuts::Shortcut altKey(const char *context, const char *caption, const QString &action)
{
    // mnemonic() takes the letter after the ampersand: "E&xit" gives Alt+X. A translation without
    // an ampersand gives an empty sequence, and so a row with no key text. Context and caption
    // must match the control's own source text letter for letter; otherwise no translation is
    // found, the English caption is used, and the row can name a key that the control does not
    // have.
    return key(QKeySequence::mnemonic(QCoreApplication::translate(context, caption)), action);
}

// For mouse actions, which a QKeySequence cannot express: the caller passes the words to show,
// already translated.
TKeyboardShortcuts::Shortcut gesture(const QString &keys, const QString &action)
{
    return {keys, action, QKeySequence()};
}

// Shared by the constructor, which sets it, and installOn(), which searches for it. If the two
// differed, each F1 would open another list.
const QString ListName = QStringLiteral("KeyboardShortcuts");

} // namespace

// The rows are made anew at each call, so they follow the translators installed at that moment. A
// sequence can stand in several rows (Escape does something different in each window), so a lookup
// by sequence has to expect more than one match.
QList<TKeyboardShortcuts::Shortcut> TKeyboardShortcuts::shortcuts()
{
    // Standard keys such as QKeySequence::Save resolve to the platform's first binding, while
    // Qt::Key values are fixed. The captions repeat those of the controls, for example "T&oday" of
    // TPlanEditor, and nothing ties the two together at compile time: when a caption changes
    // there, its row has to change here as well.
    return {
        key(Qt::Key_Return, tr("Finger the user at the host (on a button: press that button)")),
        key(Qt::Key_Escape, tr("Stop the running query")),
        altKey("TForm1", "&Finger", tr("Finger")),
        altKey("TForm1", "&Options", tr("Options: open Setup")),
        altKey("TForm1", "&About", tr("About")),
        altKey("TForm1", "E&xit", tr("Exit")),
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
        altKey("TFOptions", "&Text Font", tr("In Setup: Text Font")),
        altKey("TFOptions", "&Ok", tr("In Setup: Ok")),
        key(Qt::Key_Escape, tr("In Setup: close without taking the entries")),
        altKey("TFOptions", "&Plans...", tr("In Setup: Plans... (the plan editor)")),
        altKey("TFOptions", "Server &Window",
            tr("In Setup: Server Window (while the server listens)")),
        key(Qt::Key_Escape, tr("In the server window: close it")),
        altKey("TServerWindow", "&Slots:", tr("In the server window: the slots")),
        altKey("TServerWindow", "C&ounters:", tr("In the server window: the counters")),
        altKey("TServerWindow", "Requests as they are &logged:",
            tr("In the server window: the requests as they are logged")),
        altKey("TServerWindow", "Check &My Server", tr("In the server window: Check My Server")),
        altKey("TServerWindow",
            "Check &results:", tr("In the server window: the results of Check My Server")),
        key(TServerWindow::CheckShortcut, tr("In the server window: Check My Server")),
        altKey("TPlanEditor",
            "&Plans of the server directory:", tr("In the plan editor: the list of plans")),
        altKey(
            "TPlanEditor", "Na&me:", tr("In the plan editor: the name of a new or renamed plan")),
        altKey("TPlanEditor", "&New", tr("In the plan editor: New")),
        altKey("TPlanEditor", "&Rename", tr("In the plan editor: Rename")),
        altKey("TPlanEditor", "&Delete", tr("In the plan editor: Delete")),
        altKey("TPlanEditor", "&Line ends:", tr("In the plan editor: Line ends")),
        altKey("TPlanEditor", "&Encoding:", tr("In the plan editor: Encoding")),
        altKey("TPlanEditor", "&Save", tr("In the plan editor: Save")),
        key(QKeySequence::Save, tr("In the plan editor: Save")),
        altKey("TPlanEditor", "F&indings:", tr("In the plan editor: Findings")),
        altKey("TPlanPreview", "&Finger it",
            tr("In the plan editor: Finger it (the saved plan as the server sends it)")),
        altKey("TPlanPreview", "In Tolvane's reply &view:",
            tr("In the plan editor: the preview in Tolvane's reply view")),
        altKey("TPlanPreview",
            "In Debian's fin&ger:", tr("In the plan editor: the preview in Debian's finger")),
        altKey("TPlanPreview", "In a plain &terminal client, 80 columns:",
            tr("In the plan editor: the preview in a plain terminal client of 80 columns")),
        altKey("TPlanEditor", "Fi&x",
            tr("In the plan editor: Fix (line ends to CR LF, stray bytes read as Latin-1)")),
        altKey("TPlanEditor", "T&oday", tr("In the plan editor: Today")),
        key(Qt::CTRL | Qt::Key_T,
            tr("In the plan editor: Today, an entry with today's date at the top of the plan")),
        key(Qt::Key_Escape, tr("In the plan editor: close, asking about unsaved changes")),
        key(QKeySequence::Refresh, tr("In Watched Plans: Check Now")),
        altKey("TWatchedPlansWindow", "Check &Now", tr("In Watched Plans: Check Now")),
        altKey("TWatchedPlansWindow", "&Stop Watching", tr("In Watched Plans: Stop Watching")),
        altKey("TWatchedPlansWindow", "Show Current &Reply",
            tr("In Watched Plans: Show Current Reply")),
        altKey(
            "TWatchedPlansWindow", "Check &every", tr("In Watched Plans: Check every (minutes)")),
        altKey("TWatchedPlansWindow", "Notify &me when a watched plan changes",
            tr("In Watched Plans: Notify me when a watched plan changes")),
        altKey("TWatchedPlansWindow", "&Keep checking when Tolvane is closed",
            tr("In Watched Plans: Keep checking when Tolvane is closed")),
        altKey("TWatchedPlansWindow", "&Ignore lines matching (one regular expression a line):",
            tr("In Watched Plans: the noise rules of the plan")),
        altKey("TWatchedPlansWindow", "&Apply Rules", tr("In Watched Plans: Apply Rules")),
        altKey("TWatchedPlansWindow", "Compare &version",
            tr("In Watched Plans: the older version compared")),
        altKey("TWatchedPlansWindow", "&with", tr("In Watched Plans: the newer version compared")),
        altKey("TWatchedPlansWindow", "&Only new lines", tr("In Watched Plans: Only new lines")),
        altKey("TWatchedPlansWindow", "Im&port...", tr("In Watched Plans: Import")),
        altKey("TWatchedPlansWindow", "E&xport...", tr("In Watched Plans: Export")),
        key(QKeySequence::Close, tr("In Watched Plans: close the window")),
        key(Qt::Key_Escape, tr("In Watched Plans: close the window")),
    };
}

// The table is filled once and not refreshed, so an open list keeps the texts it was made with.
TKeyboardShortcuts::TKeyboardShortcuts(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(ListName);
    setWindowTitle(tr("Keyboard Shortcuts"));
    const QList<Shortcut> rows = shortcuts();
    // The row count has to be right before the cells are set, because the table takes no item for
    // a cell outside its rows and columns.
    m_table = new QTableWidget(int(rows.size()), 2, this);
    m_table->setObjectName(QStringLiteral("ShortcutTable"));
    // No label in the dialog names the table, so this is what a screen reader can announce.
    m_table->setAccessibleName(tr("Keyboard Shortcuts"));
    m_table->setHorizontalHeaderLabels({tr("Key"), tr("Action")});
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Each action stays on one line, so the width measured below is that of its whole text.
    m_table->setWordWrap(false);
    for (int row = 0; row < rows.size(); ++row) {
        m_table->setItem(row, 0, new QTableWidgetItem(rows[row].keys));
        m_table->setItem(row, 1, new QTableWidgetItem(rows[row].action));
    }
    // Runs after the loop because it measures the items present at the time of the call.
    m_table->resizeColumnsToContents();
    m_table->horizontalHeader()->setStretchLastSection(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close has the reject role, so the box reports it with rejected(). Escape reaches the same
    // reject() through QDialog.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addWidget(buttons);
    // Columns of 600 pixels together give a dialog 640 wide. The height does not depend on the
    // number of rows; a longer list scrolls.
    const int width = m_table->horizontalHeader()->length() + 40;
    resize(width, 480);
}

// The action belongs to window, and window is also the context of the connection, so a queued call
// is dropped if window is destroyed first and the captured pointer is not used after that. Call
// this once per window: Qt treats two actions with the same key in one window as ambiguous and
// triggers neither.
QAction *TKeyboardShortcuts::installOn(QWidget *window)
{
    auto *action = new QAction(tr("Keyboard Shortcuts"), window);
    action->setObjectName(QStringLiteral("KeyboardShortcutsAction"));
    action->setShortcut(Qt::Key_F1);
    // The key works whichever control of the window has the focus. It is in force only through
    // addAction(), since an action's shortcut needs a widget that holds the action.
    action->setShortcutContext(Qt::WindowShortcut);
    window->addAction(action);
    // The key's handler is still running: the window opens once it has returned.
    connect(
        action, &QAction::triggered, window,
        [window] {
            UserMessages::guarded([&] {
                auto *list = window->findChild<TKeyboardShortcuts *>(ListName);
                if (!list) {
                    list = new TKeyboardShortcuts(window);
                    // A closed list is deleted, so the next F1 finds none and builds a new one,
                    // with the texts of the language then in use.
                    list->setAttribute(Qt::WA_DeleteOnClose);
                    // The fit comes first, because the centred position depends on the final size.
                    FitOnScreen(list);
                    CenterOnScreen(list);
                }
                // show() does nothing for a list that is already visible; raise() and
                // activateWindow() bring that one forward and ask for the keyboard.
                list->show();
                list->raise();
                list->activateWindow();
            });
        },
        Qt::QueuedConnection);
    return action;
}
