#include "client/TerminalQuery.h"

#include "client/FingerQuery.h"
#include "client/TerminalFilter.h"
#include "platform/AppTerminating.h"
#include "platform/PosixIo.h"
#include "platform/UserMessages.h"
#include "platform/WindowTimer.h"
#include "sockets/ClientSocket.h"
#include "sockets/SockErrors.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTimer>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include <unistd.h>

namespace {

// The terminal as the query's place: the address stands in for the boxes,
// standard output for the reply area, the first end of the query for the
// exit status.
class TerminalHost : public FingerQueryHost
{
public:
    TerminalHost(const FingerAddress &address, std::FILE *out, bool raw)
        : m_address(address)
        , m_out(out)
        , m_filter(!raw && isatty(fileno(out))
                  ? std::make_optional<TerminalFilter>(TerminalFilter::localeEncoding())
                  : std::nullopt)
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
        const QByteArrayView bytes(buffer, count);
        if (!write(m_filter ? QByteArrayView(m_filter->feed(bytes)) : bytes))
            finish(TerminalExit::NotWritten);
    }

    void queryFinished(FingerOutcome outcome, const ShortText &detail) override
    {
        if (m_status)
            return;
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
    // False, with the message shown, when out takes no more (a full disk, a
    // pipe whose reader has gone). Written straight to the descriptor, so
    // that an output left non-blocking by whoever started the program loses
    // nothing.
    bool write(QByteArrayView bytes)
    {
        if (m_writeFailed)
            return false;
        if (writeAll(fileno(m_out), bytes))
            return true;
        m_writeFailed = true;
        UserMessages::ShowMessage(QStringLiteral("The reply could not be written: ")
            + QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }

    void finish(int status)
    {
        if (m_filter)
            write(m_filter->finish());
        if (m_writeFailed)
            status = TerminalExit::NotWritten;
        m_status = status;
        // Whatever the query still reports after its end (a look-up that was
        // still waiting, say) is no longer news.
        UserMessages::setMessageSink([](const QString &) {});
        // A look-up wait in progress ends at once instead of running on.
        AppTerminating::setTerminating(true);
        QCoreApplication::exit(status);
        if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
            dispatcher->wakeUp();
    }

    FingerAddress m_address;
    std::FILE *m_out;
    std::optional<TerminalFilter> m_filter;
    bool m_writeFailed = false;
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
    FingerQuery query(host, clientSocket.get(), &timer, replyBuffer);
    query.setPort(address.port);
    query.setFamily(options.family);
    query.bindEvents();

    QTimer::singleShot(
        0, &timer, [&query] { UserMessages::guarded([&] { query.BFingerClick(); }); });
    const int status = QCoreApplication::exec();
    return host.status().value_or(status == 0 ? TerminalExit::Failed : status);
}
