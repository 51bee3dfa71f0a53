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
struct SelfCheckRow;
class TRequestRateChart;

// The server window: the main window's Finger server as it runs, read from
// the server's own state while the window is shown: the listening address
// (or why the server is down), the five slots, the counters since the last
// start and the requests as they are logged; and the self-check of the
// server ("Check My Server"), its lines in the user's language. The server's
// reports only mark the view as changed; a timer brings it up to date at most
// four times a second. The counters are one row each (the caption never cut,
// at any scale), with the last 10 minutes beside the count since the start
// and, beside Busy, what the kernel dropped before accept for the whole
// network namespace.
class TServerWindow : public QWidget, public ServerObserver
{
    Q_OBJECT

public:
    static constexpr int RefreshMs = 250;
    static constexpr int LogLines = 200;
    // The counters' rows.
    enum CounterRow {
        PlanRow,
        DefaultsRow,
        NoFileRow,
        BusyRow,
        ListenOverflowsRow,
        ListenDropsRow,
        IdleRow,
        PerSourceRow,
        ResetRow,
        PeerFaultsRow,
        GaveWayRow,
        WaitingRow,
        CounterRows
    };
    // The columns of the counters: the caption, since the start, the last 10 minutes.
    static constexpr int RecentMinutes = 10;
    // Check My Server's key, beside its Alt key.
    static constexpr QKeyCombination CheckShortcut {Qt::CTRL, Qt::Key_K};

    explicit TServerWindow(FingerServer *server, QWidget *parent = nullptr);
    ~TServerWindow() override;

    // The widgets, for tests.
    QLabel *Listening = nullptr;
    QTableWidget *Slots = nullptr;
    QTableWidget *Counters = nullptr;
    QPlainTextEdit *LogView = nullptr;
    QPushButton *BCheck = nullptr;
    QPlainTextEdit *CheckView = nullptr;
    TRequestRateChart *RequestRate = nullptr;

    // A row of the check as the window shows it, in the user's language.
    static QString checkLine(const SelfCheckRow &row);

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
    void showKernelCounters();

    QPointer<FingerServer> m_server;
    QTimer *m_refresh = nullptr;
    // Logged since the last refresh, at most LogLines.
    QList<LoggedRequest> m_pendingLog;
    QPointer<SelfCheck> m_check;
    // When the kernel's counters were last read: at most once a second.
    qint64 m_kernelReadMs = -1;
};
