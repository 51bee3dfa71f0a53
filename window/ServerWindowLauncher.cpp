/*
 * Turns a shortcut or a call into a queued request that shows the server window, asking for the
 * server each time because the main window makes it after this object and clears it at close.
 */
#include "window/ServerWindowLauncher.h"

#include "platform/UserMessages.h"
#include "server/FingerServer.h"
#include "window/CenterOnScreen.h"
#include "window/FitOnScreen.h"
#include "window/ServerWindow.h"

#include <QAction>
#include <QWidget>

ServerWindowLauncher::ServerWindowLauncher(
    QWidget &mainWindow, std::function<FingerServer *()> server)
    : QObject(&mainWindow)
    , m_mainWindow(mainWindow)
    , m_server(std::move(server))
{
    auto *action = new QAction(&mainWindow);
    action->setObjectName(QStringLiteral("ServerWindowAction"));
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    action->setShortcutContext(Qt::WindowShortcut);
    mainWindow.addAction(action);
    connect(action, &QAction::triggered, this, &ServerWindowLauncher::queueOpen);
}

// A server whose port is 0 fails here, yet open() would still show it.
bool ServerWindowLauncher::available() const
{
    const FingerServer *server = m_server();
    return server && server->listeningPort() != 0;
}

void ServerWindowLauncher::queueOpen()
{
    // With this as context, Qt drops the queued call if the launcher is destroyed first.
    QMetaObject::invokeMethod(
        this, [this] { UserMessages::guarded([this] { open(); }); }, Qt::QueuedConnection);
}

void ServerWindowLauncher::open()
{
    FingerServer *server = m_server();
    if (!server)
        return;
    // The QPointer turns null once the window is deleted; a surviving window keeps its place.
    if (!m_window) {
        m_window = new TServerWindow(server, &m_mainWindow);
        // Placed as the program's other windows are: within the screen, centred.
        FitOnScreen(m_window);
        CenterOnScreen(m_window);
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}
