#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The program's one short-text type: at most MaxLength bytes, stored with its
// length. Every assignment or append that would be longer keeps the first
// bytes and drops the rest, so no name, path, request or message ever grows
// past its limit. The bytes are data; they become text for the screen only
// through toDisplayString().
class ShortText
{
public:
    static constexpr qsizetype MaxLength = 255;

    ShortText() = default;
    ShortText(const char *text)
        : ShortText(QByteArrayView(text))
    { }
    ShortText(QByteArrayView bytes)
        : m_bytes(head(bytes, MaxLength).toByteArray())
    { }
    ShortText(const QByteArray &bytes)
        : m_bytes(bytes.left(MaxLength))
    { }

    // The UTF-8 bytes of text; used where the program builds text of its own.
    static ShortText fromString(const QString &text) { return ShortText(text.toUtf8()); }

    const QByteArray &bytes() const { return m_bytes; }
    qsizetype size() const { return m_bytes.size(); }
    bool isEmpty() const { return m_bytes.isEmpty(); }
    char at(qsizetype i) const { return m_bytes.at(i); }
    char back() const { return m_bytes.back(); }
    const char *data() const { return m_bytes.constData(); }

    // Keeps only the first count bytes (for limits below MaxLength).
    ShortText cutTo(qsizetype count) const { return ShortText(head(m_bytes, count)); }
    ShortText left(qsizetype count) const { return cutTo(count); }
    ShortText chopped(qsizetype count) const
    {
        return ShortText(QByteArrayView(m_bytes).chopped(qMin(count, m_bytes.size())));
    }

    ShortText &operator+=(QByteArrayView more)
    {
        m_bytes.append(head(more, MaxLength - m_bytes.size()));
        return *this;
    }
    ShortText &operator+=(const ShortText &more) { return *this += QByteArrayView(more.m_bytes); }
    ShortText &operator+=(const char *more) { return *this += QByteArrayView(more); }
    ShortText &operator+=(char c)
    {
        if (m_bytes.size() < MaxLength)
            m_bytes.append(c);
        return *this;
    }

    friend ShortText operator+(ShortText a, const ShortText &b) { return a += b; }
    friend ShortText operator+(ShortText a, const char *b) { return a += b; }
    friend bool operator==(const ShortText &a, const ShortText &b)
    {
        return a.m_bytes == b.m_bytes;
    }
    friend bool operator==(const ShortText &a, const char *b) { return a.m_bytes == b; }

    // Valid UTF-8 is shown as UTF-8; anything else as Latin-1, so no byte is lost.
    QString toDisplayString() const { return displayString(m_bytes); }
    static QString displayString(QByteArrayView bytes);

private:
    static QByteArrayView head(QByteArrayView bytes, qsizetype count)
    {
        return bytes.first(qBound(qsizetype(0), count, bytes.size()));
    }

    QByteArray m_bytes;
};
