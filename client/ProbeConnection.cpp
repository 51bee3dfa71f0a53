/*
 * Runs one timed exchange over a client socket: connect, send the request whole or byte by byte,
 * then count and partly keep the answer. The socket events bound in bindEvents drive it after
 * start, and apart from abort the paths that end it meet in finish, where the first caller fixes
 * the result. The m_ended and m_stopReading flags keep events raised during the close from
 * changing that result or reading on. Callbacks to the owner go through later, so they run outside
 * the socket handlers.
 */
#include "client/ProbeConnection.h"

#include "platform/UserMessages.h"
#include "sockets/ClientSocket.h"
#include "sockets/SockErrors.h"

#include <QTimer>

#include <algorithm>
#include <array>
#include <new>

ProbeConnection::ProbeConnection(const ShortText &address, uint16_t port, QObject *parent)
    : QObject(parent)
    , m_address(address)
    , m_port(port)
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this,
        [this] { UserMessages::guarded([this] { finish(End::TimedOut); }); });
}

// Sends one byte and rearms the timer while bytes remain: 3 bytes at 100 ms leave at about 0, 100
// and 200 ms. A byte that Send does not take leaves m_bytesSent unchanged, so the next tick tries
// it again.
void ProbeConnection::sendNextByte()
{
    if (m_ended || !m_socket || !m_socket->Socket() || !m_request
        || m_bytesSent >= m_request->size())
        return;
    try {
        if (m_socket->Socket()->Send(m_request->constData() + m_bytesSent, 1) == 1)
            ++m_bytesSent;
    } catch (const ESockError &error) {
        finish(End::Reset, error.message());
        return;
    }
    if (m_bytesSent < m_request->size())
        m_byteTimer->start(m_byteIntervalMs);
}

// Deleted here and not left to QObject's child clean-up, which runs after this class's members are
// gone, while the handlers capture this.
ProbeConnection::~ProbeConnection()
{
    // Freeing the component closes its socket without events.
    delete m_socket.data();
}

void ProbeConnection::start(std::optional<QByteArray> request, int timeOutMs,
    std::function<void()> onConnected, std::function<void()> onEnd)
{
    m_request = std::move(request);
    m_onConnected = std::move(onConnected);
    m_onEnd = std::move(onEnd);
    m_clock.start();
    // Armed once, before Open, and not restarted by reads, so the limit covers connect, request
    // and answer together.
    m_timer->start(timeOutMs);
    try {
        m_socket = new TClientSocket(this);
        // Bound before Open, since a connect can fail inside that call.
        bindEvents();
        m_socket->SetAddress(m_address);
        m_socket->SetPortNumber(m_port);
        m_socket->Open();
    } catch (const ESockError &error) {
        finish(End::ConnectFailed, error.message());
    }
}

void ProbeConnection::bindEvents()
{
    m_socket->OnConnect = [this](QObject *, TSocket *socket) { sendRequest(socket); };
    m_socket->OnRead = [this](QObject *, TSocket *socket) { takeAnswerBytes(socket); };
    m_socket->OnDisconnect = [this](QObject *, TSocket *socket) { finishOnClose(socket); };
    m_socket->OnInfo = [this](QObject *, TSockInfo code, TSocket *socket) {
        if (code == siClosed && !m_connected)
            failConnectAtOnce(socket);
    };
}

void ProbeConnection::sendRequest(TSocket *socket)
{
    if (const int error = socket->LastError(); error != 0) {
        finish(End::ConnectFailed, SockErrorMessage(error, SockOp::Connecting));
        return;
    }
    m_connected = true;
    if (!m_connectReported && m_onConnected) {
        m_connectReported = true;
        later(m_onConnected);
    }
    if (!m_request || m_request->isEmpty())
        return;
    if (m_byteIntervalMs > 0) {
        m_byteTimer = new QTimer(this);
        m_byteTimer->setSingleShot(true);
        connect(m_byteTimer, &QTimer::timeout, this,
            [this] { UserMessages::guarded([this] { sendNextByte(); }); });
        sendNextByte();
        return;
    }
    try {
        socket->Send(m_request->constData(), int(m_request->size()));
    } catch (const ESockError &error) {
        finish(End::Reset, error.message());
    }
}

void ProbeConnection::takeAnswerBytes(TSocket *socket)
{
    // Reading nothing also ends the close's drain of a server that goes on sending.
    if (m_stopReading)
        return;
    std::array<char, 2000> buffer;
    try {
        const int count = socket->Receive(buffer.data(), int(buffer.size()));
        if (count <= 0)
            return;
        m_receivedCount += count;
        m_lineFeeds += std::count(buffer.data(), buffer.data() + count, '\n');
        m_lastByteMs = m_clock.elapsed();
        // Only the part that still fits is kept: after 32 reads of 2000 bytes room is 1536, so a
        // 33rd full read adds 1536 bytes and later ones are only counted.
        const qsizetype room = PrefixBytes - m_received.size();
        if (room > 0)
            m_received.append(buffer.data(), std::min<qsizetype>(room, count));
    } catch (const ESockError &error) {
        // A reset shows here when bytes were still waiting.
        if (!m_aborting)
            finish(End::Reset, error.message());
        return;
    } catch (const std::bad_alloc &) {
        m_stopReading = true;
        finish(End::OutOfMemory);
        return;
    }
    if (m_receivedCount > AnswerLimit) {
        // Set before finish, whose close may call this handler again.
        m_stopReading = true;
        finish(End::TooLong);
    }
}

void ProbeConnection::finishOnClose(TSocket *socket)
{
    const int error = socket->LastError();
    if (error != 0) {
        finish(End::Reset, SockErrorMessage(error, SockOp::Receiving));
        return;
    }
    finish(End::Closed);
}

void ProbeConnection::failConnectAtOnce(TSocket *socket)
{
    // A connect that failed at once closes the socket inside Open, without
    // a connect report.
    if (m_ended || m_aborting)
        return;
    const int error = socket->LastError();
    // Without a recorded error the failure is reported as a refused connection.
    finish(End::ConnectFailed,
        SockErrorMessage(error != 0 ? error : SocketsLib::WSAECONNREFUSED, SockOp::Connecting));
}

void ProbeConnection::abort()
{
    m_aborting = true;
    m_stopReading = true;
    m_timer->stop();
    if (m_byteTimer)
        m_byteTimer->stop();
    // Emptied before the close, so that an end it causes is not reported; a callback already
    // queued keeps its own copy.
    m_onEnd = {};
    m_onConnected = {};
    closeSocket();
}

void ProbeConnection::finish(End end, const ShortText &failure)
{
    if (m_ended)
        return;
    // Set before closeSocket, so that an event from the close that calls finish again returns at
    // once.
    m_ended = true;
    m_end = end;
    m_failure = failure;
    m_elapsedMs = m_clock.elapsed();
    m_timer->stop();
    if (m_byteTimer)
        m_byteTimer->stop();
    closeSocket();
    // A failed connect also counts as reported to onConnected, queued ahead of onEnd; a time-out
    // before the connect calls onEnd alone.
    if (end == End::ConnectFailed && !m_connectReported && m_onConnected) {
        m_connectReported = true;
        later(m_onConnected);
    }
    if (m_onEnd)
        later(m_onEnd);
}

void ProbeConnection::closeSocket()
{
    if (!m_socket || !m_socket->Socket())
        return;
    try {
        m_socket->Socket()->Close();
    } catch (const ESockError &) {
        // The connection is over either way.
    }
}

void ProbeConnection::later(const std::function<void()> &callback)
{
    // With this as the context, Qt drops a queued call once the probe is deleted.
    QMetaObject::invokeMethod(
        this, [callback] { UserMessages::guarded(callback); }, Qt::QueuedConnection);
}
