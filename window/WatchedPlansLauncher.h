#pragma once

#include <QObject>
#include <QPointer>

class QWidget;
class TWatchController;
class TWatchedPlansWindow;

// The Watched Plans window of a watch list: made on first use, raised when it
// exists, and turned to the plan the list asks for (one just watched, the
// change of a clicked notification). The list knows no window: it asks by its
// signals, and the window goes before the list does.
class WatchedPlansLauncher : public QObject
{
public:
    // The window is mainWindow's (it closes with it); owner holds the launcher.
    WatchedPlansLauncher(
        TWatchController &controller, QWidget *mainWindow, QObject *owner = nullptr);
    ~WatchedPlansLauncher() override;

    // Opens (or raises) the window, when the watch list can be had.
    void showWindow();
    TWatchedPlansWindow *window() const;

private:
    void showPlan(qint64 planId);
    void closeWindow();

    TWatchController &m_controller;
    QWidget *m_mainWindow;
    QPointer<TWatchedPlansWindow> m_window;
};
