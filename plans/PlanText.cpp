#include "plans/PlanText.h"

#include "platform/Utf8Sequence.h"

#include <QStringView>

namespace PlanText {

bool isStrayByte(char32_t code)
{
    return code >= StrayBase && code <= StrayBase + 0xFF;
}

char32_t strayCode(unsigned char byte)
{
    return StrayBase + byte;
}

Encoding chooseEncoding(QByteArrayView bytes)
{
    bool stray = false;
    bool character = false;
    for (qsizetype i = 0; i < bytes.size();) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        const Utf8Sequence sequence = Utf8Sequence::at(bytes.sliced(i));
        if (sequence.kind == Utf8Sequence::Kind::Character) {
            character = true;
            i += sequence.length;
        } else {
            stray = true;
            ++i;
        }
    }
    // Latin-1 needs an invalid byte and no valid character beyond ASCII. "caf\xE9" is Latin-1, but
    // with "\xC3\xA9" also in it the plan stays UTF-8 with one stray byte; pure ASCII is UTF-8.
    return stray && !character ? Encoding::Latin1 : Encoding::Utf8;
}

QString decode(QByteArrayView bytes, Encoding encoding)
{
    if (encoding == Encoding::Latin1)
        return QString::fromLatin1(bytes);
    QString text;
    text.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        const unsigned char byte = static_cast<unsigned char>(bytes[i]);
        if (byte < 0x80) {
            text += QChar(char16_t(byte));
            ++i;
            continue;
        }
        const Utf8Sequence sequence = Utf8Sequence::at(bytes.sliced(i));
        const bool character = sequence.kind == Utf8Sequence::Kind::Character;
        // A character of the stand-ins' own range is kept as its bytes.
        const bool standIn = character
            && (isStrayByte(sequence.code) || sequence.code == SeparatorBase + 0x28
                || sequence.code == SeparatorBase + 0x29);
        if (standIn) {
            for (int k = 0; k < sequence.length; ++k)
                text += QStringView(
                    QChar::fromUcs4(strayCode(static_cast<unsigned char>(bytes[i + k]))));
            i += sequence.length;
            continue;
        }
        char32_t code = character ? sequence.code : strayCode(byte);
        // U+2028 and U+2029 are moved to SeparatorBase plus 0x28 or 0x29, so the text never holds
        // either as itself.
        if (code == 0x2028 || code == 0x2029)
            code = SeparatorBase + (code & 0xFF);
        text += QStringView(QChar::fromUcs4(code));
        i += character ? sequence.length : 1;
    }
    return text;
}

std::optional<QByteArray> encode(QStringView text, Encoding encoding)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    qsizetype run = 0; // the start of the characters not written yet (UTF-8)
    const auto flush = [&](qsizetype end) {
        if (encoding == Encoding::Utf8 && end > run)
            bytes += text.sliced(run, end - run).toUtf8();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t code = text[i].unicode();
        const qsizetype at = i;
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        } else if (text[i].isSurrogate())
            return std::nullopt;
        if (isStrayByte(code)) {
            flush(at);
            run = i + 1;
            bytes.append(char(code - StrayBase));
        } else if (code == SeparatorBase + 0x28 || code == SeparatorBase + 0x29) {
            flush(at);
            run = i + 1;
            bytes += encoding == Encoding::Utf8
                ? QByteArray(code == SeparatorBase + 0x28 ? "\xE2\x80\xA8" : "\xE2\x80\xA9")
                : QByteArray();
            if (encoding == Encoding::Latin1)
                return std::nullopt;
        } else if (encoding == Encoding::Latin1) {
            // Latin-1 has one byte for each code up to 0xFF. Refusing the rest lets the caller
            // choose another encoding before anything is lost.
            if (code > 0xFF)
                return std::nullopt;
            bytes.append(char(code));
        }
    }
    flush(text.size());
    return bytes;
}

qsizetype strayCount(QStringView text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i].isHighSurrogate() && text[i + 1].isLowSurrogate()
            && QChar::surrogateToUcs4(text[i], text[i + 1]) >= strayCode(0x80)
            && isStrayByte(QChar::surrogateToUcs4(text[i], text[i + 1])))
            ++count;
    }
    return count;
}

QString straysAsLatin1(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (i + 1 < text.size() && text[i].isHighSurrogate() && text[i + 1].isLowSurrogate()) {
            const char32_t code = QChar::surrogateToUcs4(text[i], text[i + 1]);
            if (isStrayByte(code) && code >= strayCode(0x80)) {
                out += QChar(char16_t(code - StrayBase));
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

} // namespace PlanText
