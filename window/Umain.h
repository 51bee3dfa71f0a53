#pragma once

#include "core/TIniFile.h"
#include "platform/ShortText.h"
#include "sockets/SockTypes.h"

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
class FingerQuery;
class FingerServer;
class TAboutBoxDlg;
class TClientSocket;
class TReplyMemo;
class WindowFingerQuery;
class WindowTimer;

// The main window: a Finger client (host, user, reply) and the switch board
// of the Finger server. It owns the settings object and the reply buffer.
// Its controls are placed by FormResize, not by a layout manager.
class TForm1 : public QWidget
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
    // The Finger server (UmainServer.cpp): owns ServerSocket and the connection
    // table; made by FormCreate, freed by FormClose.
    FingerServer *Server = nullptr;

    // Appends a block of reply bytes to EMemo by the reply line rules.
    void ShowReply(const char *buffer, int count);
    // Adds the query in CBUser and CBHost to the three history lists.
    void RecordQuery();

    void BExitClick();
    void BAboutClick();
    void CBMemoChange(int index);
    void FormResize();
    // Whether closing may go on: asks first while server connections are served.
    bool FormCloseQuery();
    void FormClose();

    // Hooks for the parts wired in by the client, the server and the options
    // dialog; each runs at its place in the start-up, the close or an event.
    virtual void BOptionsClick();
    virtual void BFingerClick();
    virtual void Timer1Timer();

    // The Finger query: ClientSocket's events and the time-out (UmainQuery.cpp).
    void ClientSocketConnect(QObject *Sender, TSocket *Socket);
    void ClientSocketRead(QObject *Sender, TSocket *Socket);
    void ClientSocketWrite(QObject *Sender, TSocket *Socket);
    void ClientSocketDisconnect(QObject *Sender, TSocket *Socket);
    void ClientSocketInfo(QObject *Sender, TSockInfo icode, TSocket *Socket);
    void RestartTimeOut();
    // The query behind these handlers (its port, its state); null before FormCreate.
    FingerQuery *Query() const;

    // What the reply area's gestures ask for (UmainReplyActions.cpp): finger a
    // name of the reply on the host and port it came from, follow a finger:
    // link to the host and port it names, and stop the running query (Escape).
    void FingerReplyName(const QString &name);
    void FingerReplyLink(const QString &address);
    void StopQuery();
    QAction *StopAction = nullptr;

protected:
    // First in the start-up: create ClientSocket and ServerSocket, bind their events.
    virtual void CreateClientSocket();
    virtual void CreateServerSocket();
    // In the start-up, before the settings are read: empty the server's connection table.
    virtual void InitConnectionTable();
    // Near the end of the start-up, when the server is enabled.
    virtual void StartServer();
    // Stops listening (ServerSocket's Close); admitted connections go on.
    virtual void StopServer();
    // The server connections in use (slots holding a socket).
    virtual int CountActiveSlots() const;
    // At close, after the settings object: free ClientSocket, then ServerSocket.
    virtual void FreeSockets();
    void FreeServerSocket();

    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void createControls();
    void connectControls();
    void connectReplyActions();
    void fingerPinned(const ShortText &host, const ShortText &user, uint16_t port);
    void applyReplyFont();
    void runCommandLineQuery(const QList<QByteArray> &arguments);
    void frameMayHaveChanged();

    bool m_outerSizeSet = false;
    QSize m_frame; // frame and caption bar last seen around the client area
    bool m_closed = false;
    WindowFingerQuery *m_query = nullptr;
};

// The main window of the run, set while it exists.
extern TForm1 *Form1;
