/*
 * Ties the watch list's requests to one window. Showing makes the window when there is none, a
 * request for a plan goes through that same step before it selects, and the list's farewell signal
 * or the launcher's own end deletes it.
 */
#include "window/WatchedPlansLauncher.h"

#include "window/CenterOnScreen.h"
#include "window/FitOnScreen.h"
#include "window/WatchController.h"
#include "window/WatchedPlansWindow.h"

WatchedPlansLauncher::WatchedPlansLauncher(
    TWatchController &controller, QWidget *mainWindow, QObject *owner)
    : QObject(owner)
    , m_controller(controller)
    , m_mainWindow(mainWindow)
{
    connect(&controller, &TWatchController::windowWanted, this, &WatchedPlansLauncher::showPlan);
    connect(&controller, &TWatchController::goingAway, this, &WatchedPlansLauncher::closeWindow);
}

WatchedPlansLauncher::~WatchedPlansLauncher()
{
    closeWindow();
}

void WatchedPlansLauncher::showWindow()
{
    if (!m_controller.store())
        return;
    if (!m_window) {
        // A window of its own that closes with the main window.
        m_window = new TWatchedPlansWindow(m_controller, m_mainWindow);
        FitOnScreen(m_window);
        CenterOnScreen(m_window);
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void WatchedPlansLauncher::showPlan(qint64 planId)
{
    showWindow();
    // A planId of -1 opens the window and leaves its selection alone.
    if (m_window && planId >= 0)
        m_window->selectPlan(planId);
}

// The window holds on to the list: it never outlives it.
void WatchedPlansLauncher::closeWindow()
{
    // Deleting clears the QPointer, so a second call deletes null, which does nothing, and the
    // next showWindow makes a new window.
    delete m_window.data();
}

TWatchedPlansWindow *WatchedPlansLauncher::window() const
{
    return m_window;
}
