#include "server/ConnectionLog.h"

#include "platform/PosixIo.h"

#include <QLocale>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

int ConnectionLog::openOwned(const QByteArray &path)
{
    m_failure = Failure::Unwritable;
    // A NUL would cut the path short and create some other file.
    if (path.isEmpty() || path.contains('\0'))
        return -1;
    // Never through a link, never blocking on a pipe put there in its place.
    const int fd = retryOnInterrupt([&] {
        return ::open(path.constData(),
            O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
    });
    if (fd < 0)
        return -1;
    struct stat info = {};
    // A second name of the file (a hard link) may be someone's start-up file.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()
        || info.st_nlink != 1) {
        ::close(fd);
        return -1;
    }
    if (retryOnInterrupt([fd] { return ::flock(fd, LOCK_EX | LOCK_NB); }) != 0) {
        m_failure = errno == EWOULDBLOCK ? Failure::InUse : Failure::Unwritable;
        ::close(fd);
        return -1;
    }
    m_failure = Failure::None;
    return fd;
}

bool ConnectionLog::open(const ShortText &path)
{
    close();
    m_path = path.bytes();
    m_fd = openOwned(m_path);
    // Emptied only once it is ours: another program's log is left as it is.
    if (isOpen() && ::ftruncate(m_fd, 0) != 0) {
        ::close(m_fd);
        m_fd = -1;
        m_failure = Failure::Unwritable;
    }
    return isOpen();
}

bool ConnectionLog::reopen()
{
    if (isOpen()) {
        struct stat now = {};
        struct stat held = {};
        // Still the file we hold (rotated by copytruncate, or not at all): our
        // own lock would refuse a second open of it.
        if (::lstat(m_path.constData(), &now) == 0 && ::fstat(m_fd, &held) == 0
            && now.st_dev == held.st_dev && now.st_ino == held.st_ino && S_ISREG(now.st_mode))
            return true;
    }
    const int fd = openOwned(m_path);
    if (isOpen()) {
        ::fdatasync(m_fd);
        ::close(m_fd);
    }
    m_fd = fd;
    return isOpen();
}

QString ConnectionLog::failureText() const
{
    if (m_failure == Failure::InUse)
        return QStringLiteral("Another program writes the log file: running without a log.");
    return QStringLiteral("I can not write the log file!");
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
    struct stat before = {};
    const bool sized = ::fstat(m_fd, &before) == 0;
    if (!writeAll(m_fd, line) && sized) {
        [[maybe_unused]] const int cut = ::ftruncate(m_fd, before.st_size);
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
    const auto isControl
        = [](unsigned char byte) { return byte < 0x20 || (byte >= 0x7f && byte <= 0x9f); };
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // U+0080 to U+009F in UTF-8: the lead byte goes with its control.
        const bool c1Lead = byte == 0xc2 && i + 1 < text.size()
            && static_cast<unsigned char>(text[i + 1]) >= 0x80
            && static_cast<unsigned char>(text[i + 1]) <= 0x9f;
        if (byte == '\\') {
            out.append("\\\\", 2);
        } else if (isControl(byte) || c1Lead) {
            const char code[] = {'\\', 'x', hex[byte >> 4], hex[byte & 0xf]};
            out.append(code, 4);
        } else {
            out.append(char(byte));
        }
    }
    return out;
}
