#include "client/FingerQuery.h"

#include "client/FingerAddress.h"
#include "platform/UserMessages.h"
#include "sockets/SockErrors.h"

#include <QCoreApplication>
#include <QScopeGuard>

void FingerQueryHost::showQueryMessage(const QString &text)
{
    UserMessages::ShowMessage(text);
}

FingerQuery::FingerQuery(FingerQueryHost &host, TClientSocket *clientSocket, WindowTimer *timer,
    std::span<char, ReplyBufferSize> replyBuffer)
    : m_host(host)
    , m_socket(clientSocket)
    , m_timer(timer)
    , m_replyBuffer(replyBuffer)
{ }

void FingerQuery::RestartTimeOut()
{
    if (!m_timer)
        return;
    m_timer->setEnabled(false);
    m_timer->setEnabled(true);
}

void FingerQuery::BFingerClick()
{
    const ShortText host = m_host.queryHost();
    if (host.isEmpty() || !m_socket)
        return;
    // A look-up that outlived a time-out still uses the connection object:
    // no new query may free it before that Open has returned.
    if (m_socket->Connected() || m_openInProgress)
        return;
    // "host:port" and "[IPv6]:port" ask another port; the history keeps the text as typed.
    const HostPortParse target = SplitHostPort(host);
    if (!target.ok) {
        m_host.showQueryMessage(target.error);
        m_host.queryFinished(FingerOutcome::OpenFailed, ShortText::fromString(target.error));
        return;
    }
    const uint16_t port = m_pinnedPort.value_or(target.port.value_or(m_port));
    m_pinnedPort.reset();
    m_lastHost = host;
    m_lastPort = port;
    m_lastUser = ShortText();
    m_running = true;
    m_stopped = false;
    m_host.setFingerEnabled(false);
    m_host.clearReply();
    m_host.recordQuery();
    try {
        RestartTimeOut();
        openConnection(target.host, port);
    } catch (const ESockError &error) {
        // The window may have freed its socket while the look-up waited: it is closing.
        if (!m_socket)
            return;
        // The user stopped this query while its look-up waited.
        if (m_stopped)
            return;
        m_running = false;
        m_host.setFingerEnabled(true);
        if (m_timer)
            m_timer->setEnabled(false);
        m_host.showQueryMessage(error.message().toDisplayString());
        m_host.queryFinished(FingerOutcome::OpenFailed, error.message());
    }
}

void FingerQuery::openConnection(const ShortText &host, uint16_t port)
{
    m_openInProgress = true;
    const auto done = qScopeGuard([this] { m_openInProgress = false; });
    // The host's look-up runs the event loop, so the socket is checked again
    // after each step. The port is a number already: looking its service
    // name up only to turn it back into the number would cost two waits.
    m_socket->SetHost(host);
    if (m_socket)
        m_socket->SetPortNumber(port);
    if (m_socket)
        m_socket->SetTimeOut(SocketTimeOut);
    if (m_socket)
        m_socket->AddressFamily = m_family == QueryFamily::IPv4 ? SocketsLib::AF_INET_FAMILY
            : m_family == QueryFamily::IPv6                     ? SocketsLib::AF_INET6_FAMILY
                                                                : 0;
    if (m_socket)
        m_socket->Open(TSocketClass::of<TSocket>());
}

void FingerQuery::ClientSocketConnect(QObject *, TSocket *Socket)
{
    RestartTimeOut();
    // A refused or unreachable host ends the query at once with the reason:
    // "Time out!" would name the wrong cause, and only after the time-out.
    if (const int16_t connectError = Socket->LastError(); connectError != 0) {
        if (m_timer)
            m_timer->setEnabled(false);
        Socket->Close();
        end();
        const ShortText message = SockErrorMessage(connectError, SockOp::Connecting);
        m_host.showQueryMessage(message.toDisplayString());
        m_host.queryFinished(FingerOutcome::ConnectFailed, message);
        return;
    }
    // The user text exactly as it stands now, then CR LF; no terminating zero.
    m_lastUser = m_host.queryUser();
    const QByteArray request = m_lastUser.bytes() + QByteArrayLiteral("\r\n");
    try {
        Socket->Send(request.constData(), int(request.size()));
    } catch (...) {
        if (m_timer)
            m_timer->setEnabled(false);
        end();
        m_host.queryFinished(FingerOutcome::SendFailed, ShortText());
    }
}

void FingerQuery::ClientSocketRead(QObject *, TSocket *Socket)
{
    if (!m_host.fingerEnabled())
        RestartTimeOut();
    int count = 0;
    try {
        count = Socket->Receive(m_replyBuffer.data(), ReplyBufferSize);
    } catch (const ESockError &error) {
        // Shown by the layer's own report once this handler has left.
        m_host.queryFinished(FingerOutcome::ReceiveFailed, error.message());
        throw;
    }
    m_host.ShowReply(m_replyBuffer.data(), count);
}

void FingerQuery::ClientSocketWrite(QObject *, TSocket *)
{
    RestartTimeOut();
}

void FingerQuery::ClientSocketDisconnect(QObject *, TSocket *Socket)
{
    // A close that came with an error (a reset) may have cut the reply short.
    const int16_t closeError = Socket->LastError();
    // Close hands the last unread bytes to ClientSocketRead first.
    Socket->Close();
    if (m_timer)
        m_timer->setEnabled(false);
    end();
    if (closeError == 0) {
        m_host.queryFinished(FingerOutcome::Closed, ShortText());
        return;
    }
    // Said in the window as in the terminal: what came may look complete.
    const ShortText message = SockErrorMessage(closeError, SockOp::Receiving);
    m_host.showQueryMessage(message.toDisplayString());
    m_host.queryFinished(FingerOutcome::Reset, message);
}

void FingerQuery::ClientSocketInfo(QObject *, TSockInfo, TSocket *) { }

void FingerQuery::Timer1Timer()
{
    closeNow();
    // Translated only where a translation is installed: the window's.
    const QString timedOut = QCoreApplication::translate("FingerQuery", "Time out!");
    m_host.showQueryMessage(timedOut);
    m_host.queryFinished(FingerOutcome::TimedOut, ShortText::fromString(timedOut));
}

void FingerQuery::closeNow()
{
    if (m_timer)
        m_timer->setEnabled(false);
    // Close shows the bytes that were already waiting, as at the server's close.
    if (m_socket && m_socket->Socket())
        m_socket->Close();
    // Those reads restarted the timer; the query is over all the same.
    if (m_timer)
        m_timer->setEnabled(false);
    end();
}

void FingerQuery::end()
{
    m_running = false;
    m_host.setFingerEnabled(true);
}

void FingerQuery::Stop()
{
    if (!m_running)
        return;
    m_stopped = true;
    closeNow();
    m_host.showNote(
        ShortText::fromString(QCoreApplication::translate("FingerQuery", "Query stopped.")));
    m_host.queryFinished(FingerOutcome::Stopped, ShortText());
}

void FingerQuery::bindEvents(const THandlerGuard &guard)
{
    if (!m_socket || !m_timer)
        return;
    // The socket layer's own guard shows what a socket handler throws.
    const THandlerGuard run
        = guard ? guard : THandlerGuard([](const std::function<void()> &handler) { handler(); });
    m_socket->OnConnect = [this, run](QObject *sender, TSocket *socket) {
        run([&] { ClientSocketConnect(sender, socket); });
    };
    m_socket->OnRead = [this, run](QObject *sender, TSocket *socket) {
        run([&] { ClientSocketRead(sender, socket); });
    };
    m_socket->OnWrite = [this, run](QObject *sender, TSocket *socket) {
        run([&] { ClientSocketWrite(sender, socket); });
    };
    m_socket->OnDisconnect = [this, run](QObject *sender, TSocket *socket) {
        run([&] { ClientSocketDisconnect(sender, socket); });
    };
    m_socket->OnInfo = [this, run](QObject *sender, TSockInfo code, TSocket *socket) {
        run([&] { ClientSocketInfo(sender, code, socket); });
    };
    const THandlerGuard timerRun
        = guard ? guard : THandlerGuard([](const std::function<void()> &handler) {
              UserMessages::guarded(handler);
          });
    QObject::connect(m_timer, &WindowTimer::timeout, m_timer,
        [this, timerRun] { timerRun([&] { Timer1Timer(); }); });
}
