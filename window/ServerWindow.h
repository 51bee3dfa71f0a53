#pragma once

#include "server/ServerObserver.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <array>

class FingerServer;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTimer;
class SelfCheck;

// The server window: the main window's Finger server as it runs, read from
// the server's own state while the window is shown: the listening address
// (or why the server is down), the five slots, the counters since the last
// start and the requests as they are logged; and the self-check of the
// server ("Check My Server"). The server's reports only mark the view as
// changed; a timer brings it up to date at most four times a second.
class TServerWindow : public QWidget, public ServerObserver
{
    Q_OBJECT

public:
    static constexpr int RefreshMs = 250;
    static constexpr int LogLines = 200;

    explicit TServerWindow(FingerServer *server, QWidget *parent = nullptr);
    ~TServerWindow() override;

    // The widgets, for tests.
    QLabel *Listening = nullptr;
    QTableWidget *Slots = nullptr;
    QTableWidget *Counters = nullptr;
    QPlainTextEdit *LogView = nullptr;
    QPushButton *BCheck = nullptr;
    QPlainTextEdit *CheckView = nullptr;

    // Runs the self-check of the server; the button queues it.
    void CheckMyServer();
    bool checkRunning() const;

    void serverChanged() override;
    void requestLogged(const LoggedRequest &request) override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void createControls();
    void refresh();
    void showListening();
    void showSlots();
    void showCounters();
    void showLoggedRequests();
    QString logLine(const LoggedRequest &request) const;

    QPointer<FingerServer> m_server;
    QTimer *m_refresh = nullptr;
    // Logged since the last refresh, at most LogLines.
    QList<LoggedRequest> m_pendingLog;
    QPointer<SelfCheck> m_check;
};
