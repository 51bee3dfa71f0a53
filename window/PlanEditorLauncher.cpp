#include "window/PlanEditorLauncher.h"

#include "core/ProgramState.h"
#include "platform/UserMessages.h"
#include "server/FingerServer.h"
#include "window/PlanEditor.h"
#include "window/Umain.h"
#include "window/Uoptions.h"

#include <QAction>
#include <QFile>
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
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    action->setShortcutContext(Qt::WindowShortcut);
    window.addAction(action);
    TForm1 *target = &window;
    QObject::connect(action, &QAction::triggered, &window, [target] { queueOpen(target); });
    QObject::connect(
        &options, &TFOptions::plansRequested, &window, [target] { queueOpen(target); });
}

TPlanEditor *planEditor()
{
    return g_editor.data();
}
