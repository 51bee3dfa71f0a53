/*
 * Splits reply blocks into lines of bounded length and turns a stored line into text for the
 * screen. ShowReply() and appendNote() both treat the last line as the open one and report the
 * first index they may have changed. The lines stay raw bytes; displayLine() chooses the encoding
 * afresh on each call, because later bytes of a line can change that choice.
 */
#include "client/ReplyView.h"

#include "platform/ControlNotation.h"
#include "platform/Utf8Sequence.h"

#include <algorithm>

namespace {

const char *const ClearNotice[] = {
    " ",
    "I can not insert new lines !!!",
    "Warning: Buffer cleared !!!",
    " ",
};

// A line is read as UTF-8 when it holds at least one character of more than
// one byte: a stray byte in it is then shown as a byte and the rest stays
// UTF-8. A line with none (an accented name of a Latin-1 server, say) is
// Latin-1 throughout, so every byte is one character.
bool holdsUtf8Character(QByteArrayView bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80)
            continue;
        // ASCII was skipped above, so a hit is a multi-byte character. One is enough to settle the
        // whole line.
        const Utf8Sequence sequence = Utf8Sequence::at(bytes.sliced(i));
        if (sequence.kind == Utf8Sequence::Kind::Character)
            return true;
    }
    return false;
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
    // Starts at the open line, which the note replaces if it is empty: "abc" and "" become "abc",
    // the note and "", with 1 reported. If "abc" is itself open, the note goes below it.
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

    // Checked once per block, so a block that starts below 200 lines can go past that number; the
    // next block then clears them. Its first bytes continue the last notice line.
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

    // The open line is built in a plain byte array and written back at each break and after the
    // loop. Without the last write the unfinished tail of a block would be lost.
    QByteArray open = m_lines.back().bytes();
    if (open.size() >= ShortText::MaxLength) {
        m_lines.append(ShortText());
        open.clear();
    }
    for (int i = 0; i < count; ++i) {
        const char b = buffer[i];
        // The line feed is tested before the length, so within a block 255 bytes and their line
        // feed make one line. A run of 300 bytes becomes lines of 255 and 45.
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
    const bool utf8 = holdsUtf8Character(bytes);
    QString text;
    text.reserve(bytes.size());
    QByteArray form;
    for (qsizetype i = 0; i < bytes.size();) {
        char32_t code = static_cast<unsigned char>(bytes[i]);
        qsizetype length = 1;
        if (utf8) {
            const Utf8Sequence sequence = Utf8Sequence::at(bytes.sliced(i));
            // Only one byte is passed over, so decoding is tried again at the next one: a, C3, A9,
            // FF shows as "aé\xFF".
            if (sequence.kind != Utf8Sequence::Kind::Character) {
                form.clear();
                appendByteNotation(static_cast<unsigned char>(code), form);
                text += QLatin1StringView(form);
                ++i;
                continue;
            }
            code = sequence.code;
            length = sequence.length;
        }
        i += length;
        if (code == u'\t' || !needsControlNotation(code)) {
            // A code point above U+FFFF adds two UTF-16 units here, others one.
            text += QStringView(QChar::fromUcs4(code));
        } else {
            form.clear();
            appendControlNotation(code, form);
            text += QLatin1StringView(form);
        }
    }
    return text;
}
