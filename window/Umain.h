#pragma once

#include "client/FingerQuery.h"
#include "core/TIniFile.h"
#include "platform/ShortText.h"

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QWidget>

#include <array>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QPushButton;
class FingerServer;
class TAboutBoxDlg;
class TClientSocket;
class TReplyMemo;
class TWatchController;
class WatchedPlansLauncher;
class ServerWindowLauncher;
class WindowTimer;

// The main window: a Finger client (host, user, reply) and the switch board
// of the Finger server. It owns the settings object, the reply buffer, the
// query and the server. Its controls are placed by FormResize, not by a
// layout manager.
class TForm1 : public QWidget, private FingerQueryHost
{
    Q_OBJECT

public:
    static constexpr int CreationWidth = 587;
    static constexpr int CreationHeight = 348;

    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // The start-up: settings, server directory and log, history, font, timer,
    // server, and the query of a single command-line argument. arguments are
    // the command line's arguments without the program's name.
    void FormCreate(const QList<QByteArray> &arguments = {});

    QPushButton *BExit = nullptr;
    QPushButton *BOptions = nullptr;
    QPushButton *BAbout = nullptr;
    QPushButton *BFinger = nullptr;
    QComboBox *CBHost = nullptr;
    QComboBox *CBUser = nullptr;
    QComboBox *CBMemo = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    TReplyMemo *EMemo = nullptr;
    WindowTimer *Timer1 = nullptr;
    TAboutBoxDlg *AboutBoxDlg1 = nullptr;

    // Open on the file found at start (or on no file) until FormClose.
    std::unique_ptr<TIniFile> SettingsFile;
    // Each read of a reply is taken into this buffer.
    std::array<char, 2000> ReplyBuffer {};
    // The connection of the Finger queries: made by FormCreate, freed by FormClose.
    TClientSocket *ClientSocket = nullptr;
    // The Finger server, owning ServerSocket and the connection table: made
    // by FormCreate, freed by FormClose.
    FingerServer *Server = nullptr;

    // Appends a block of reply bytes to EMemo by the reply line rules.
    void ShowReply(const char *buffer, int count) override;
    // Adds the query in CBUser and CBHost to the three history lists.
    void RecordQuery();

    void BExitClick();
    void BOptionsClick();
    void BAboutClick();
    void BFingerClick();
    void CBMemoChange(int index);
    void FormResize();
    // Whether closing may go on: asks first while server connections are served.
    bool FormCloseQuery();
    void FormClose();

    // The query on ClientSocket, timed by Timer1; null before FormCreate.
    FingerQuery *Query() const { return m_query.get(); }

    // What the reply area's gestures ask for: finger a name of the reply on
    // the host and port it came from, follow a finger: link to the host and
    // port it names, and stop the running query (Escape).
    void FingerReplyName(const QString &name);
    void FingerReplyLink(const QString &address);
    void StopQuery();
    QAction *StopAction = nullptr;
    // The watch list (TWatchController): Watch This Plan (Ctrl+D) and the
    // Watched Plans window (Ctrl+Shift+D).
    void WatchShownPlan();
    TWatchController *WatchList = nullptr;
    // Its window, Watched Plans (Ctrl+Shift+D).
    WatchedPlansLauncher *WatchedPlans = nullptr;
    // The server window of Server: Ctrl+Shift+S, and Setup's Server Window.
    ServerWindowLauncher *ServerWindows = nullptr;
    QAction *WatchedPlansAction = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The query's view of the window: its boxes, button and reply area.
    ShortText queryHost() const override;
    ShortText queryUser() const override;
    bool fingerEnabled() const override;
    void setFingerEnabled(bool enabled) override;
    void clearReply() override;
    void recordQuery() override { RecordQuery(); }
    void showNote(const ShortText &text) override;
    void queryFinished(FingerOutcome outcome, const ShortText &detail) override;

    void createControls();
    void nameControls();
    void connectControls();
    void connectReplyActions();
    // Starts the server with the settings file's server keys, read again at
    // each start so that a changed file takes effect with the next Options.
    void startServer();
    void fingerPinned(const ShortText &host, const ShortText &user, uint16_t port);
    void applyReplyFont();
    void runCommandLineQuery(const QList<QByteArray> &arguments);
    // Fills the boxes from a user@host or finger: address and presses Finger:
    // the command line's query and a followed link alike.
    void fingerAddress(const QByteArray &address);
    void frameMayHaveChanged();

    bool m_outerSizeSet = false;
    QSize m_frame; // frame and caption bar last seen around the client area
    bool m_closed = false;
    std::unique_ptr<FingerQuery> m_query;
};

// The main window of the run, set while it exists.
extern TForm1 *Form1;
