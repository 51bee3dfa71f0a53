#pragma once

#include "platform/ShortText.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <optional>

class QTimer;
class TClientSocket;
class TSocket;

// One connection of the self-check to an address literal and port: it sends
// its request (or stays silent), then collects what comes until the server
// closes, resets, or the time-out passes. Whatever the server sends, it keeps
// the first PrefixBytes and only counts the rest, and it ends once more than
// AnswerLimit bytes have come: a server that sends without end is bounded in
// memory and in time. It never runs the event loop of its
// own: the port is set without the service look-up, and an address literal
// needs no host look-up. Its end is reported from a later turn of the loop,
// so that the owner may free it there.
class ProbeConnection : public QObject
{
public:
    enum class End {
        Open, // still connected (a silent probe before abort), or not yet connected
        Closed, // the server closed the connection normally
        Reset, // the connection broke with an error (a reset)
        TimedOut, // neither a close nor a reset within the time-out
        ConnectFailed, // refused, unreachable, no socket of the family
        TooLong, // more than AnswerLimit bytes came without a close
        OutOfMemory, // the prefix could not be kept
    };

    // What is kept of an answer for the comparisons.
    static constexpr qsizetype PrefixBytes = 64 * 1024;
    // More than this without a close ends the probe.
    static constexpr qint64 AnswerLimit = 4 * 1024 * 1024;

    ProbeConnection(const ShortText &address, uint16_t port, QObject *parent = nullptr);
    ~ProbeConnection() override;

    // Connects; once connected sends the bytes of request as they stand
    // (the caller adds the line end), unless request is none (a silent
    // client); with a byte interval set, one byte at a time. onConnected runs when the connect has succeeded
    // or failed, onEnd when the connection has ended; both on a later turn of
    // the loop than the event that caused them.
    void start(std::optional<QByteArray> request, int timeOutMs,
        std::function<void()> onConnected = {}, std::function<void()> onEnd = {});
    // Closes the connection without judging it (the silent probes at the end).
    void abort();
    // Sends the request a byte each intervalMs (before start).
    void setByteInterval(int intervalMs) { m_byteIntervalMs = intervalMs; }

    bool connected() const { return m_connected; }
    End end() const { return m_end; }
    // The first PrefixBytes of what came.
    const QByteArray &received() const { return m_received; }
    // Every byte that came, kept or not.
    qint64 receivedCount() const { return m_receivedCount; }
    // Line feeds among every byte that came.
    qint64 lineFeeds() const { return m_lineFeeds; }
    // Milliseconds from the last byte received to the end (the close).
    qint64 closeDelayMs() const { return m_lastByteMs < 0 ? 0 : m_elapsedMs - m_lastByteMs; }
    // The socket layer's message for ConnectFailed and Reset.
    const ShortText &failure() const { return m_failure; }
    // Milliseconds from the start to the end.
    qint64 elapsedMs() const { return m_elapsedMs; }

private:
    void bindEvents();
    void sendRequest(TSocket *socket);
    void takeAnswerBytes(TSocket *socket);
    void finishOnClose(TSocket *socket);
    void failConnectAtOnce(TSocket *socket);
    // Records the end (the first one counts), closes the socket and reports.
    void finish(End end, const ShortText &failure = {});
    void closeSocket();
    void later(const std::function<void()> &callback);
    void sendNextByte();

    ShortText m_address;
    uint16_t m_port = 0;
    QPointer<TClientSocket> m_socket;
    QTimer *m_timer = nullptr;
    QElapsedTimer m_clock;
    std::optional<QByteArray> m_request;
    std::function<void()> m_onConnected;
    std::function<void()> m_onEnd;
    QByteArray m_received;
    qint64 m_receivedCount = 0;
    qint64 m_lineFeeds = 0;
    qint64 m_lastByteMs = -1;
    int m_byteIntervalMs = 0;
    qsizetype m_bytesSent = 0;
    QTimer *m_byteTimer = nullptr;
    ShortText m_failure;
    End m_end = End::Open;
    bool m_connected = false;
    bool m_connectReported = false;
    bool m_ended = false;
    bool m_aborting = false;
    bool m_stopReading = false;
    qint64 m_elapsedMs = 0;
};
