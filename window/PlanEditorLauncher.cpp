#include "window/PlanEditorLauncher.h"

#include "core/ProgramState.h"
#include "platform/UserMessages.h"
#include "server/FingerServer.h"
#include "window/PlanEditor.h"
#include "window/Umain.h"
#include "window/Uoptions.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QKeyEvent>
#include <QPointer>

namespace {

QPointer<TPlanEditor> g_editor;

QString serverDirectory()
{
    return QFile::decodeName(Program().ServerPath.bytes());
}

void openEditor(TForm1 *window)
{
    const QString directory = serverDirectory();
    if (g_editor && g_editor->directory() != directory && !g_editor->isModified()) {
        // Setup named another directory since: the editor follows it.
        delete g_editor.data();
    }
    if (!g_editor) {
        QPointer<TForm1> owner(window);
        g_editor = new TPlanEditor(
            directory,
            [owner]() -> uint16_t {
                return owner && owner->Server ? owner->Server->listeningPort() : 0;
            },
            window);
    }
    g_editor->open();
}

// Closing the main window with changes in the editor asks about them first:
// the close waits, the editor closes (asking), and then the main window
// closes again. A cancelled question leaves both open.
class MainWindowCloseFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Close || !g_editor || !g_editor->isModified())
            return false;
        event->ignore();
        QPointer<QWidget> window(qobject_cast<QWidget *>(watched));
        QPointer<TPlanEditor> editor(g_editor);
        QMetaObject::invokeMethod(
            editor.data(),
            [editor, window] {
                if (editor)
                    editor->closeThen([window] {
                        if (window)
                            window->close();
                    });
            },
            Qt::QueuedConnection);
        return true;
    }
};

const QKeySequence &openKey()
{
    static const QKeySequence key(Qt::CTRL | Qt::Key_E);
    return key;
}

// A line edit takes Ctrl+E as the end of its line (the Emacs binding of X11
// desktops), and the Host box has the focus when the window opens: without
// this the editor's key would do nothing there. End still moves to the end.
class OpenKeyFilter : public QObject
{
public:
    explicit OpenKeyFilter(QWidget *window)
        : QObject(window)
        , m_window(window)
    { }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ShortcutOverride)
            return false;
        const auto *widget = qobject_cast<QWidget *>(watched);
        const auto *key = static_cast<QKeyEvent *>(event);
        if (!widget || widget->window() != m_window
            || QKeySequence(key->keyCombination()) != openKey())
            return false;
        event->ignore();
        return true;
    }

private:
    QWidget *m_window;
};

void queueOpen(TForm1 *window)
{
    QPointer<TForm1> target(window);
    QMetaObject::invokeMethod(
        window,
        [target] {
            if (target)
                UserMessages::guarded([&] { openEditor(target.data()); });
        },
        Qt::QueuedConnection);
}

} // namespace

void installPlanEditor(TForm1 &window, TFOptions &options)
{
    auto *action = new QAction(&window);
    action->setObjectName(QStringLiteral("PlanEditorAction"));
    action->setShortcut(openKey());
    action->setShortcutContext(Qt::WindowShortcut);
    window.addAction(action);
    window.installEventFilter(new MainWindowCloseFilter(&window));
    qApp->installEventFilter(new OpenKeyFilter(&window));
    TForm1 *target = &window;
    QObject::connect(action, &QAction::triggered, &window, [target] { queueOpen(target); });
    QObject::connect(
        &options, &TFOptions::plansRequested, &window, [target] { queueOpen(target); });
}

TPlanEditor *planEditor()
{
    return g_editor.data();
}
