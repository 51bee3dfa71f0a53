#include "server/ConnectionLog.h"

#include "platform/PosixIo.h"

#include <QLocale>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace { } // namespace

ConnectionLog::ConnectionLog(Clock clock)
    : m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); }))
{ }

ConnectionLog::~ConnectionLog()
{
    close();
}

ShortText ConnectionLog::pathIn(const ShortText &serverPath)
{
    QByteArray path = serverPath.bytes();
    if (!path.endsWith('/'))
        path += '/';
    path += "tolvane.log";
    return path.size() <= ShortText::MaxLength ? ShortText(path) : ShortText();
}

bool ConnectionLog::open(const ShortText &path)
{
    close();
    // A NUL would cut the path short and create some other file.
    if (path.isEmpty() || path.bytes().contains('\0'))
        return false;
    m_fd = retryOnInterrupt([&] {
        return ::open(path.data(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    });
    return isOpen();
}

void ConnectionLog::writeRequestLine(const ShortText &peerName, const ShortText &planName)
{
    if (!isOpen())
        return;
    QByteArray line = requestLine(peerName, planName, m_clock()).bytes();
    line.append("\r\n", 2);
    // Unbuffered: the line is with the system before the answer goes out, so it
    // survives the program ending at any moment. A line that fails half-way is
    // cut off again, so nothing of it comes out in front of a later line. No
    // sync per line: waiting for the disk on every request would hold up every
    // other connection of the one thread.
    const off_t start = ::lseek(m_fd, 0, SEEK_CUR);
    if (!writeAll(m_fd, line) && start >= 0 && ::ftruncate(m_fd, start) == 0) {
        ::lseek(m_fd, start, SEEK_SET);
    }
}

void ConnectionLog::close()
{
    if (!isOpen())
        return;
    ::fdatasync(m_fd);
    ::close(m_fd);
    m_fd = -1;
}

ShortText ConnectionLog::requestLine(
    const ShortText &peerName, const ShortText &planName, const QDateTime &when)
{
    // Escapes can make a part longer than it came in, so the line is joined in
    // full first and then cut at 255 bytes.
    QByteArray line = QByteArrayLiteral("Connection from ");
    line += escaped(peerName.bytes());
    line += ". Date and time: ";
    line += dateAndTime(when);
    line += ". Looking at ";
    line += escaped(planName.bytes());
    line += '.';
    return ShortText(line);
}

QByteArray ConnectionLog::dateAndTime(const QDateTime &when)
{
    const QLocale locale = QLocale::system();
    QString text = locale.toString(when.date(), QLocale::ShortFormat);
    // QTime counts whole milliseconds already, so this is the rounded count.
    if (when.time().msecsSinceStartOfDay() >= 1000) {
        text += QLatin1Char(' ');
        text += locale.toString(when.time(), QLocale::LongFormat);
    }
    return text.toUtf8();
}

QByteArray ConnectionLog::escaped(QByteArrayView text)
{
    static constexpr char hex[] = "0123456789abcdef";
    QByteArray out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\\') {
            out.append("\\\\", 2);
        } else if (byte < 0x20 || byte == 0x7f) {
            const char code[] = {'\\', 'x', hex[byte >> 4], hex[byte & 0xf]};
            out.append(code, 4);
        } else {
            out.append(c);
        }
    }
    return out;
}
