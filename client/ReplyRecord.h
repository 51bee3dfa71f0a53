#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class QTemporaryFile;

// The bytes of the last reply exactly as they arrived, for saving and for the
// raw view: the reply area itself keeps only what its line rules let it show.
// A reply is kept in memory up to MemoryLimit bytes and goes on in a private
// temporary file beyond, so a long reply costs disk, not memory (and a short
// one no file operation); the file is emptied when the next query starts and
// removed with the record. At most KeepLimit bytes are kept, so a server that
// never stops sending cannot fill the temporary directory (often memory).
class ReplyRecord : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 MemoryLimit = 64 * 1024;
    static constexpr qint64 KeepLimit = 64 * 1024 * 1024;

    explicit ReplyRecord(QObject *parent = nullptr, qint64 keepLimit = KeepLimit);
    ~ReplyRecord() override;

    // A new query: the bytes of the one before are dropped.
    void start();
    void append(const char *buffer, int count);

    // Whether any query has started since the record was made.
    bool started() const { return m_started; }
    qint64 size() const { return m_size; }
    // Some bytes could not be kept (the temporary file failed, or the reply
    // went beyond the limit); the text says why.
    bool incomplete() const { return !m_failure.isEmpty(); }
    QString failure() const { return m_failure; }

    // Up to length bytes from offset; fewer at the end.
    QByteArray read(qint64 offset, qint64 length) const;
    // Writes the bytes to path, replacing the file only once all of them are
    // written. Returns an empty text, or why it failed.
    QString saveTo(const QString &path) const;

signals:
    // Bytes were appended; the record held oldSize bytes before.
    void grew(qint64 oldSize);
    // The record was emptied for a new query.
    void restarted();

private:
    bool openFile();
    bool writeFile(qint64 offset, const char *buffer, qint64 count);

    QByteArray m_memory; // the bytes while they fit MemoryLimit
    std::unique_ptr<QTemporaryFile> m_file; // holds every byte once they did not
    bool m_inFile = false;
    qint64 m_size = 0;
    qint64 m_keepLimit = KeepLimit;
    bool m_started = false;
    QString m_failure;
};
