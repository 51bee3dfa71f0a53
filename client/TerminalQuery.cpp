#include "client/TerminalQuery.h"

#include "client/FingerQuery.h"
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

#include <unistd.h>

namespace {

void appendCaret(char byte, QByteArray &out)
{
    out.append('^');
    out.append(byte == 0x7F ? '?' : char(byte + 0x40));
}

void appendHex(unsigned char byte, QByteArray &out)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    out.append("\\x");
    out.append(digits[byte >> 4]);
    out.append(digits[byte & 0xF]);
}

} // namespace

QByteArray TerminalFilter::feed(QByteArrayView bytes)
{
    QByteArray out;
    out.reserve(bytes.size());
    for (const char byte : bytes)
        take(byte, out);
    return out;
}

QByteArray TerminalFilter::finish()
{
    QByteArray out;
    if (m_pendingCr)
        out.append("^M");
    if (m_pendingC2)
        out.append('\xC2');
    m_pendingCr = m_pendingC2 = false;
    m_continuations = 0;
    return out;
}

void TerminalFilter::take(char byte, QByteArray &out)
{
    const auto b = static_cast<unsigned char>(byte);
    if (m_pendingC2) {
        m_pendingC2 = false;
        if (b >= 0x80 && b <= 0x9F) {
            appendHex(b, out);
            return;
        }
        out.append('\xC2');
        m_continuations = 1;
    }
    if (m_pendingCr) {
        m_pendingCr = false;
        if (b == '\n') {
            out.append('\n');
            return;
        }
        out.append("^M");
    }
    if (m_continuations > 0 && b >= 0x80 && b <= 0xBF) {
        out.append(byte);
        --m_continuations;
        return;
    }
    m_continuations = 0;
    if (b == '\r') {
        m_pendingCr = true;
    } else if (b == '\t' || b == '\n') {
        out.append(byte);
    } else if (b < 0x20 || b == 0x7F) {
        appendCaret(byte, out);
    } else if (b == 0xC2) {
        m_pendingC2 = true; // U+0080 to U+009F are C1 controls
    } else if (b >= 0x80 && b <= 0x9F) {
        appendHex(b, out);
    } else {
        out.append(byte);
        if (b >= 0xC3 && b <= 0xDF)
            m_continuations = 1;
        else if (b >= 0xE0 && b <= 0xEF)
            m_continuations = 2;
        else if (b >= 0xF0 && b <= 0xF4)
            m_continuations = 3;
    }
}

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
        , m_filter(
              !raw && isatty(fileno(out)) ? std::make_optional<TerminalFilter>() : std::nullopt)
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
        write(m_filter ? QByteArrayView(m_filter->feed(bytes)) : bytes);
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
        case FingerOutcome::ReceiveFailed:
            UserMessages::ShowMessage(detail);
            finish(TerminalExit::Failed);
            break;
        }
    }

private:
    void write(QByteArrayView bytes)
    {
        std::fwrite(bytes.data(), 1, size_t(bytes.size()), m_out);
        std::fflush(m_out);
    }

    void finish(int status)
    {
        if (m_filter)
            write(m_filter->finish());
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
