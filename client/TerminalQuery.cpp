#include "client/TerminalQuery.h"

#include "client/FingerQuery.h"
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
#include <clocale>
#include <cstring>
#include <memory>
#include <optional>

#include <langinfo.h>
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

TerminalFilter::Encoding TerminalFilter::localeEncoding()
{
    // Asked of a locale made from the environment, not of the process's own:
    // Qt may have switched that to UTF-8 whatever the terminal uses.
    const locale_t locale = ::newlocale(LC_CTYPE_MASK, "", locale_t(0));
    if (locale != locale_t(0)) {
        const bool utf8 = qstrcmp(::nl_langinfo_l(CODESET, locale), "UTF-8") == 0;
        ::freelocale(locale);
        return utf8 ? Encoding::Utf8 : Encoding::SingleByte;
    }
    // A locale that is not installed: its name is all there is to go by.
    QByteArray name;
    for (const char *variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        name = qgetenv(variable);
        if (!name.isEmpty())
            break;
    }
    name = name.toLower();
    return name.contains("utf-8") || name.contains("utf8") ? Encoding::Utf8 : Encoding::SingleByte;
}

QByteArray TerminalFilter::feed(QByteArrayView bytes)
{
    QByteArray out;
    out.reserve(bytes.size());
    for (const char byte : bytes)
        take(static_cast<unsigned char>(byte), out);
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

void TerminalFilter::take(unsigned char byte, QByteArray &out)
{
    if (m_pendingCr) {
        m_pendingCr = false;
        if (byte == '\n') {
            out.append('\n');
            return;
        }
        out.append("^M");
    }
    if (m_encoding == Encoding::Utf8 && continuesSequence(byte, out))
        return;
    if (byte == '\r') {
        m_pendingCr = true;
    } else if (byte == '\t' || byte == '\n') {
        out.append(char(byte));
    } else if (byte < 0x20 || byte == 0x7F) {
        appendCaret(char(byte), out);
    } else if (byte >= 0x80 && byte <= 0x9F) {
        appendHex(byte, out);
    } else if (m_encoding == Encoding::Utf8 && byte == 0xC2) {
        m_pendingC2 = true; // U+0080 to U+009F are C1 controls
    } else {
        out.append(char(byte));
        if (m_encoding == Encoding::Utf8)
            startSequence(byte);
    }
}

// True when byte belongs to the sequence in progress and has been handled.
bool TerminalFilter::continuesSequence(unsigned char byte, QByteArray &out)
{
    if (m_pendingC2) {
        m_pendingC2 = false;
        if (byte >= 0x80 && byte <= 0x9F) {
            appendHex(byte, out);
            return true;
        }
        out.append('\xC2');
        if (byte >= 0x80 && byte <= 0xBF) {
            out.append(char(byte));
            return true;
        }
        return false;
    }
    if (m_continuations == 0)
        return false;
    if (byte < m_low || byte > m_high) {
        // A broken sequence: the terminal shows what came as a replacement
        // character, and this byte starts afresh.
        m_continuations = 0;
        return false;
    }
    out.append(char(byte));
    --m_continuations;
    m_low = 0x80;
    m_high = 0xBF;
    return true;
}

// The well-formed sequences: no overlong form, no surrogate, nothing above U+10FFFF.
void TerminalFilter::startSequence(unsigned char lead)
{
    m_low = 0x80;
    m_high = 0xBF;
    if (lead >= 0xC3 && lead <= 0xDF) {
        m_continuations = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        m_continuations = 2;
        if (lead == 0xE0)
            m_low = 0xA0;
        else if (lead == 0xED)
            m_high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        m_continuations = 3;
        if (lead == 0xF0)
            m_low = 0x90;
        else if (lead == 0xF4)
            m_high = 0x8F;
    } else {
        m_continuations = 0;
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
