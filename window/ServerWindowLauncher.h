#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class FingerServer;
class QWidget;
class TServerWindow;

// The one server window of a main window's server: made on first use, freed
// when closed, raised when it exists. The main window owns the launcher and
// hands it the way to its server (made later, at start-up); Ctrl+Shift+S on
// the main window and Setup's Server Window button queue an opening, so no
// window opens inside a key's or a button's handler.
class ServerWindowLauncher : public QObject
{
public:
    ServerWindowLauncher(QWidget &mainWindow, std::function<FingerServer *()> server);

    // Whether there is a server to show: the main window's, listening.
    bool available() const;
    // Opens (or raises) the window on a later turn of the event loop.
    void queueOpen();

private:
    void open();

    QWidget &m_mainWindow;
    std::function<FingerServer *()> m_server;
    QPointer<TServerWindow> m_window;
};
