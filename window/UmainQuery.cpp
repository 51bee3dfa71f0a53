// The main window's Finger client: ClientSocket, its handlers and Timer1 run
// the query of client/FingerQuery with the window's boxes, button and reply area.
#include "window/Umain.h"

#include "client/FingerQuery.h"
#include "platform/WindowTimer.h"
#include "sockets/ClientSocket.h"
#include "window/QueryHistory.h"
#include "window/ReplyMemo.h"

#include <QComboBox>
#include <QPushButton>

// The window as the place a query runs in.
class WindowFingerQuery : public QObject, public FingerQueryHost
{
public:
    explicit WindowFingerQuery(TForm1 &window)
        : QObject(&window)
        , query(*this, window.ClientSocket, window.Timer1, window.ReplyBuffer)
        , m_window(window)
    { }

    ShortText queryHost() const override { return QueryHistory::boxText(m_window.CBHost); }
    ShortText queryUser() const override { return QueryHistory::boxText(m_window.CBUser); }
    bool fingerEnabled() const override { return m_window.BFinger->isEnabled(); }
    void setFingerEnabled(bool enabled) override { m_window.BFinger->setEnabled(enabled); }
    void clearReply() override
    {
        const QString name = m_window.CBUser->currentText() + u'@' + m_window.CBHost->currentText();
        m_window.EMemo->startReply(name);
    }
    void recordQuery() override { m_window.RecordQuery(); }
    void ShowReply(const char *buffer, int count) override { m_window.ShowReply(buffer, count); }
    void showNote(const ShortText &text) override { m_window.EMemo->lines().appendNote(text); }

    FingerQuery query;

private:
    TForm1 &m_window;
};

// Start-up step 1: the client connection and its handlers. No OnTimeOut is
// bound: Timer1 alone times the query.
void TForm1::CreateClientSocket()
{
    ClientSocket = new TClientSocket(this);
    ClientSocket->OnConnect
        = [this](QObject *Sender, TSocket *Socket) { ClientSocketConnect(Sender, Socket); };
    ClientSocket->OnRead
        = [this](QObject *Sender, TSocket *Socket) { ClientSocketRead(Sender, Socket); };
    ClientSocket->OnWrite
        = [this](QObject *Sender, TSocket *Socket) { ClientSocketWrite(Sender, Socket); };
    ClientSocket->OnDisconnect
        = [this](QObject *Sender, TSocket *Socket) { ClientSocketDisconnect(Sender, Socket); };
    ClientSocket->OnInfo = [this](QObject *Sender, TSockInfo icode, TSocket *Socket) {
        ClientSocketInfo(Sender, icode, Socket);
    };
    delete m_query;
    m_query = new WindowFingerQuery(*this);
}

FingerQuery *TForm1::Query() const
{
    return m_query ? &m_query->query : nullptr;
}

void TForm1::BFingerClick()
{
    if (m_query)
        m_query->query.BFingerClick();
}

void TForm1::Timer1Timer()
{
    if (m_query)
        m_query->query.Timer1Timer();
}

void TForm1::RestartTimeOut()
{
    if (m_query)
        m_query->query.RestartTimeOut();
}

void TForm1::ClientSocketConnect(QObject *Sender, TSocket *Socket)
{
    if (m_query)
        m_query->query.ClientSocketConnect(Sender, Socket);
}

void TForm1::ClientSocketRead(QObject *Sender, TSocket *Socket)
{
    if (m_query)
        m_query->query.ClientSocketRead(Sender, Socket);
}

void TForm1::ClientSocketWrite(QObject *Sender, TSocket *Socket)
{
    if (m_query)
        m_query->query.ClientSocketWrite(Sender, Socket);
}

void TForm1::ClientSocketDisconnect(QObject *Sender, TSocket *Socket)
{
    if (m_query)
        m_query->query.ClientSocketDisconnect(Sender, Socket);
}

void TForm1::ClientSocketInfo(QObject *Sender, TSockInfo icode, TSocket *Socket)
{
    if (m_query)
        m_query->query.ClientSocketInfo(Sender, icode, Socket);
}
