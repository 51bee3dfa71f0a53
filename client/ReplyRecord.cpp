#include "client/ReplyRecord.h"

#include <QDir>
#include <QSaveFile>
#include <QTemporaryFile>

namespace {

constexpr qint64 CopyChunk = 64 * 1024;

} // namespace

ReplyRecord::ReplyRecord(QObject *parent)
    : QObject(parent)
{ }

ReplyRecord::~ReplyRecord() = default;

void ReplyRecord::start()
{
    m_started = true;
    m_size = 0;
    m_failure.clear();
    if (m_file && !m_file->resize(0))
        m_file.reset();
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

void ReplyRecord::append(const char *buffer, int count)
{
    if (count <= 0 || incomplete())
        return;
    if (!openFile())
        return;
    // Reads move the file's position; bytes always go to the end.
    if (!m_file->seek(m_size) || m_file->write(buffer, count) != count) {
        m_failure = m_file->errorString();
        return;
    }
    const qint64 oldSize = m_size;
    m_size += count;
    emit grew(oldSize);
}

QByteArray ReplyRecord::read(qint64 offset, qint64 length) const
{
    if (!m_file || offset < 0 || offset >= m_size || length <= 0)
        return QByteArray();
    length = qMin(length, m_size - offset);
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
        if (chunk.isEmpty() || out.write(chunk) != chunk.size()) {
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
