#include "client/ReplyView.h"

#include "client/ControlNotation.h"

#include <algorithm>

namespace {

const char *const ClearNotice[] = {
    " ",
    "I can not insert new lines !!!",
    "Warning: Buffer cleared !!!",
    " ",
};

QString hexDigits(char16_t code, int width)
{
    return QString::number(code, 16).toUpper().rightJustified(width, u'0');
}

} // namespace

ReplyView::ReplyView(QObject *parent)
    : QObject(parent)
{ }

void ReplyView::clear()
{
    m_lines.clear();
    emit linesChanged(0);
}

void ReplyView::appendNote(const ShortText &text)
{
    const qsizetype firstChanged = qMax<qsizetype>(0, m_lines.size() - 1);
    if (m_lines.isEmpty() || !m_lines.back().isEmpty())
        m_lines.append(ShortText());
    m_lines.back() = text;
    m_lines.append(ShortText());
    emit linesChanged(firstChanged);
}

void ReplyView::ShowReply(const char *buffer, int count)
{
    count = std::clamp(count, 0, MaxBlock);
    qsizetype firstChanged = m_lines.size() - 1;

    if (m_lines.size() >= MaxLines) {
        m_lines.clear();
        for (const char *notice : ClearNotice)
            m_lines.append(ShortText(notice));
        firstChanged = 0;
    }
    if (m_lines.isEmpty()) {
        m_lines.append(ShortText());
        firstChanged = 0;
    }

    QByteArray open = m_lines.back().bytes();
    if (open.size() >= ShortText::MaxLength) {
        m_lines.append(ShortText());
        open.clear();
    }
    for (int i = 0; i < count; ++i) {
        const char b = buffer[i];
        if (b == '\n') {
            m_lines.back() = ShortText(open);
            m_lines.append(ShortText());
            open.clear();
        } else if (open.size() >= ShortText::MaxLength) {
            m_lines.back() = ShortText(open);
            m_lines.append(ShortText());
            open = QByteArray(1, b);
        } else {
            open.append(b);
        }
    }
    m_lines.back() = ShortText(open);
    emit linesChanged(firstChanged);
}

QString ReplyView::displayLine(const ShortText &line)
{
    QByteArrayView bytes(line.bytes());
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    const QString decoded = ShortText::displayString(bytes);
    QString text;
    text.reserve(decoded.size());
    for (const QChar c : decoded) {
        const char16_t code = c.unicode();
        if ((code < 0x20 && code != u'\t') || code == 0x7F || (code >= 0x80 && code < 0xA0)) {
            QByteArray form;
            appendControlNotation(code, form);
            text += QLatin1StringView(form);
        } else if (code == 0x2028 || code == 0x2029) {
            text += QStringLiteral("\\u") + hexDigits(code, 4);
        } else {
            text += c;
        }
    }
    return text;
}
