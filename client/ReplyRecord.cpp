/*
 * Keeps the bytes of one reply, first in memory and then in a temporary file, and serves them back
 * by offset. start() empties the record, append() adds blocks, and read() and saveTo() see only
 * the first m_size bytes. m_inFile says which store is valid, and a set m_failure makes append()
 * ignore further blocks until the next start().
 */
#include "client/ReplyRecord.h"

#include <QDir>
#include <QSaveFile>
#include <QTemporaryFile>

namespace {

constexpr qint64 CopyChunk = 64 * 1024;

} // namespace

ReplyRecord::ReplyRecord(QObject *parent, qint64 keepLimit)
    : QObject(parent)
    , m_keepLimit(keepLimit)
{ }

// Defined here because the header only declares QTemporaryFile, and the unique_ptr needs the full
// type to delete it.
ReplyRecord::~ReplyRecord() = default;

void ReplyRecord::start()
{
    m_started = true;
    m_size = 0;
    m_failure.clear();
    m_memory.clear();
    // A file that cannot be emptied is given up; openFile() makes a new one when it is needed.
    if (m_inFile && !m_file->resize(0))
        m_file.reset();
    m_inFile = false;
    emit restarted();
}

bool ReplyRecord::openFile()
{
    if (m_file)
        return true;
    auto file = std::make_unique<QTemporaryFile>(
        QDir::tempPath() + QStringLiteral("/tolvane-reply-XXXXXX"));
    if (!file->open()) {
        m_failure = file->errorString();
        return false;
    }
    m_file = std::move(file);
    return true;
}

bool ReplyRecord::writeFile(qint64 offset, const char *buffer, qint64 count)
{
    // Reads move the file's position: each write says where it goes.
    if (!m_file->seek(offset) || m_file->write(buffer, count) != count) {
        m_failure = m_file->errorString();
        return false;
    }
    return true;
}

void ReplyRecord::append(const char *buffer, int count)
{
    if (count <= 0 || incomplete())
        return;
    // The part that still fits is kept. With a limit of 100 and 90 bytes held, a block of 30 adds
    // 10, and the failure text then stops later blocks.
    if (m_size + count > m_keepLimit) {
        count = int(m_keepLimit - m_size);
        m_failure = QStringLiteral("a reply is kept up to %1 bytes").arg(m_keepLimit);
        if (count <= 0)
            return;
    }
    if (!m_inFile && m_size + count <= MemoryLimit) {
        m_memory.append(buffer, count);
    } else {
        if (!m_inFile) {
            // The file must hold the earlier bytes from 0 before the new block goes in at m_size.
            // If this copy fails, m_inFile stays false and read() goes on serving the memory.
            if (!openFile() || !writeFile(0, m_memory.constData(), m_size))
                return;
            m_memory = QByteArray();
            m_inFile = true;
        }
        if (!writeFile(m_size, buffer, count))
            return;
    }
    const qint64 oldSize = m_size;
    // Raised only after the bytes are stored, so a failed write stays out of reach of read(), and
    // a slot of grew() can read from oldSize at once.
    m_size += count;
    emit grew(oldSize);
}

QByteArray ReplyRecord::read(qint64 offset, qint64 length) const
{
    if (offset < 0 || offset >= m_size || length <= 0)
        return QByteArray();
    length = qMin(length, m_size - offset);
    if (!m_inFile)
        return m_memory.mid(offset, length);
    if (!m_file->flush() || !m_file->seek(offset))
        return QByteArray();
    return m_file->read(length);
}

QString ReplyRecord::saveTo(const QString &path) const
{
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return out.errorString();
    for (qint64 offset = 0; offset < m_size; offset += CopyChunk) {
        const QByteArray chunk = read(offset, CopyChunk);
        // The offset is below m_size here, so an empty chunk means that reading failed, not that
        // the record ended.
        if (chunk.isEmpty() || out.write(chunk) != chunk.size()) {
            // The text is picked before cancelWriting(), which sets an error of its own.
            const QString error = out.error() != QFileDevice::NoError
                ? out.errorString()
                : QStringLiteral("the received bytes could not be read back");
            out.cancelWriting();
            return error;
        }
    }
    if (!out.commit())
        return out.errorString();
    return QString();
}
