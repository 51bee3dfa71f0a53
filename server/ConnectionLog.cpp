#include "server/ConnectionLog.h"

#include "platform/ControlNotation.h"
#include "platform/PosixIo.h"
#include "platform/Utf8Sequence.h"

#include <QCoreApplication>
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

ConnectionLog::Reopen ConnectionLog::reopen()
{
    if (isOpen()) {
        struct stat now = {};
        struct stat held = {};
        // Still the file we hold (rotated by copytruncate, or not at all): our
        // own lock would refuse a second open of it.
        if (::lstat(m_path.constData(), &now) == 0 && ::fstat(m_fd, &held) == 0
            && now.st_dev == held.st_dev && now.st_ino == held.st_ino && S_ISREG(now.st_mode)) {
            m_reopenRefused = false;
            return Reopen::Done;
        }
    }
    const int fd = openOwned(m_path);
    if (fd < 0) {
        // Whoever may write the directory can put anything at the path; the
        // log in hand is still ours, so the lines go on there.
        const bool again = m_reopenRefused;
        m_reopenRefused = true;
        return again ? Reopen::StillRefused : Reopen::Refused;
    }
    if (isOpen()) {
        ::fdatasync(m_fd);
        ::close(m_fd);
    }
    m_fd = fd;
    m_reopenRefused = false;
    return Reopen::Done;
}

QString ConnectionLog::reopenFailureText() const
{
    if (!isOpen())
        return failureText();
    const QString path = ShortText(m_path).toDisplayString();
    const QString why = m_failure == Failure::InUse
        ? QStringLiteral("another program writes it")
        : QStringLiteral("it is no file of this user that can be written");
    return QStringLiteral("Cannot open the log file %1 again (%2): logging goes on in the log "
                          "already open; the next SIGHUP tries again.")
        .arg(path, why);
}

QString ConnectionLog::failureText() const
{
    if (m_failure == Failure::InUse)
        return QCoreApplication::translate(
            "ConnectionLog", "Another program writes the log file: running without a log.");
    return QCoreApplication::translate("ConnectionLog", "I can not write the log file!");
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
    // The file is measured only when a write stops short, not before each line:
    // it then ends with the part of the line that went in.
    qsizetype done = 0;
    while (done < line.size()) {
        const ssize_t n = retryOnInterrupt(
            [&] { return ::write(m_fd, line.constData() + done, size_t(line.size() - done)); });
        if (n <= 0)
            break;
        done += n;
    }
    struct stat now = {};
    if (done > 0 && done < line.size() && ::fstat(m_fd, &now) == 0 && now.st_size >= done) {
        [[maybe_unused]] const int cut = ::ftruncate(m_fd, now.st_size - done);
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

namespace {

// The cut at 255 bytes can fall inside a character of a name: its first bytes
// go too, so that the line stays UTF-8.
QByteArrayView withoutCutCharacter(QByteArrayView line)
{
    for (qsizetype start = line.size() - 1; start >= 0 && start >= line.size() - 3; --start) {
        const auto byte = static_cast<unsigned char>(line[start]);
        if ((byte & 0xC0) == 0x80)
            continue;
        if (byte >= 0xC0
            && Utf8Sequence::at(line.sliced(start)).kind == Utf8Sequence::Kind::Incomplete)
            return line.first(start);
        break;
    }
    return line;
}

} // namespace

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
    return ShortText(withoutCutCharacter(line.first(qMin(line.size(), ShortText::MaxLength))));
}

QByteArray ConnectionLog::dateAndTime(const QDateTime &when)
{
    // The text changes once a second at most, and asking the system locale for
    // its formats costs more than all the rest of a request: the last text is
    // kept with the second it stands for.
    struct Stamp
    {
        qint64 second = 0;
        int offset = 0;
        Qt::TimeSpec spec = Qt::LocalTime;
        QByteArray text;
    };
    static Stamp last;
    const qint64 msecs = when.toMSecsSinceEpoch();
    const qint64 second = msecs >= 0 ? msecs / 1000 : (msecs - 999) / 1000;
    const int offset = when.offsetFromUtc();
    if (!last.text.isEmpty() && last.second == second && last.offset == offset
        && last.spec == when.timeSpec())
        return last.text;
    const QLocale locale = QLocale::system();
    QString text = locale.toString(when.date(), QLocale::ShortFormat);
    // QTime counts whole milliseconds already, so this is the rounded count.
    if (when.time().msecsSinceStartOfDay() >= 1000) {
        text += QLatin1Char(' ');
        text += locale.toString(when.time(), QLocale::LongFormat);
    }
    last = Stamp {second, offset, when.timeSpec(), text.toUtf8()};
    return last.text;
}

QByteArray ConnectionLog::escaped(QByteArrayView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const Utf8Sequence sequence = Utf8Sequence::at(text.sliced(i));
        if (sequence.kind != Utf8Sequence::Kind::Character) {
            appendByteNotation(static_cast<unsigned char>(text[i]), out);
            ++i;
            continue;
        }
        const QByteArrayView bytes = text.sliced(i, sequence.length);
        i += sequence.length;
        if (sequence.code == u'\\') {
            out.append("\\\\", 2);
        } else if (!needsControlNotation(sequence.code)) {
            out.append(bytes);
        } else if (sequence.code <= 0x9F) {
            // Byte by byte, so that the log tells exactly what came.
            for (const char byte : bytes)
                appendByteNotation(static_cast<unsigned char>(byte), out);
        } else {
            appendControlNotation(sequence.code, out);
        }
    }
    return out;
}
