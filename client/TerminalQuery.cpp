/*
 * Runs one query on the event loop and turns its end into an exit status. runTerminalQuery() wires
 * a TerminalHost, a socket, a timer and a buffer to a FingerQuery, starts it from the loop and
 * blocks in exec(). The query calls back into the host: ShowReply() prints, queryFinished() maps
 * the outcome to a status, and the first call of finish() stores that status and leaves the loop.
 * Once m_status is set, later callbacks are ignored.
 */
#include "client/TerminalQuery.h"

#include "client/FingerQuery.h"
#include "client/TerminalOutput.h"
#include "platform/AppTerminating.h"
#include "platform/UserMessages.h"
#include "platform/WindowTimer.h"
#include "sockets/ClientSocket.h"
#include "sockets/SockErrors.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTimer>

#include <array>
#include <memory>
#include <optional>

namespace {

// The terminal as the query's place: the address stands in for the boxes,
// standard output for the reply area, the first end of the query for the
// exit status.
class TerminalHost : public FingerQueryHost
{
public:
    TerminalHost(const FingerAddress &address, std::FILE *out, bool raw)
        : m_address(address)
        , m_output(out, raw)
    { }

    std::optional<int> status() const { return m_status; }

    ShortText queryHost() const override { return m_address.host; }
    ShortText queryUser() const override { return m_address.user; }
    bool fingerEnabled() const override { return m_fingerEnabled; }
    void setFingerEnabled(bool enabled) override { m_fingerEnabled = enabled; }
    void clearReply() override { }
    void recordQuery() override { }

    void ShowReply(const char *buffer, int count) override
    {
        if (m_status)
            return;
        if (!m_output.write(QByteArrayView(buffer, count)))
            finish(TerminalExit::NotWritten);
    }

    void queryFinished(FingerOutcome outcome, const ShortText &detail) override
    {
        if (m_status)
            return;
        // Only SendFailed and ReceiveFailed show a message here; the other outcomes just set the
        // status.
        switch (outcome) {
        case FingerOutcome::Closed:
            finish(TerminalExit::Closed);
            break;
        case FingerOutcome::TimedOut:
            finish(TerminalExit::TimedOut);
            break;
        case FingerOutcome::OpenFailed:
        case FingerOutcome::Stopped:
            finish(TerminalExit::Failed);
            break;
        case FingerOutcome::SendFailed:
            UserMessages::ShowMessage(QStringLiteral("The request could not be sent."));
            finish(TerminalExit::Failed);
            break;
        case FingerOutcome::ConnectFailed:
        case FingerOutcome::Reset:
            finish(TerminalExit::Failed);
            break;
        case FingerOutcome::ReceiveFailed:
            UserMessages::ShowMessage(detail);
            finish(TerminalExit::Failed);
            break;
        }
    }

private:
    void finish(int status)
    {
        // Flushed first, because a failure here replaces the status (Closed, 0, becomes
        // NotWritten, 1) and its message must be shown before the sink below discards messages.
        if (!m_output.finish())
            status = TerminalExit::NotWritten;
        m_status = status;
        // Whatever the query still reports after its end (a look-up that was
        // still waiting, say) is no longer news.
        UserMessages::setMessageSink([](const QString &) {});
        // A look-up wait in progress ends at once instead of running on.
        AppTerminating::setTerminating(true);
        QCoreApplication::exit(status);
        // Wakes a loop that is blocked waiting for events, so that it notices the exit.
        if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
            dispatcher->wakeUp();
    }

    FingerAddress m_address;
    TerminalOutput m_output;
    bool m_fingerEnabled = true;
    std::optional<int> m_status;
};

} // namespace

int runTerminalQuery(
    const FingerAddress &address, int32_t timeOutMs, std::FILE *out, const TerminalOptions &options)
{
    if (address.host.isEmpty()) {
        UserMessages::ShowMessage(QStringLiteral("No host given: write the query as user@host."));
        return TerminalExit::Failed;
    }
    TerminalHost host(address, out, options.raw);
    std::unique_ptr<TClientSocket> clientSocket;
    try {
        clientSocket = std::make_unique<TClientSocket>();
    } catch (const ESockError &error) {
        UserMessages::ShowMessage(error.message());
        return TerminalExit::Failed;
    }
    WindowTimer timer;
    timer.setInterval(timeOutMs);
    std::array<char, FingerQuery::ReplyBufferSize> replyBuffer {};
    // Declared last and so destroyed first, while the host, socket, timer and buffer it was given
    // still exist.
    FingerQuery query(host, clientSocket.get(), &timer, replyBuffer);
    query.setPort(address.port);
    query.setFamily(options.family);
    query.bindEvents();

    // Started from inside the loop: a query that fails at once calls QCoreApplication::exit(),
    // which has no effect before exec() runs.
    QTimer::singleShot(
        0, &timer, [&query] { UserMessages::guarded([&] { query.BFingerClick(); }); });
    const int status = QCoreApplication::exec();
    // A loop ended by something other than the query leaves no host status. An exit code of 0 then
    // becomes Failed, since 0 would claim that the whole reply was printed.
    return host.status().value_or(status == 0 ? TerminalExit::Failed : status);
}
