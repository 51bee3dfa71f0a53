/*
 * Makes characters that would steer or confuse a reader's view show as plain ASCII.
 * withControlNotation walks the text one UTF-8 sequence at a time, asks needsControlNotation about
 * each decoded character, and has the two append functions write the notation into a single output
 * array. No state is kept between calls.
 */
#include "platform/ControlNotation.h"

#include "platform/Utf8Sequence.h"

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

bool isFormatCharacter(char32_t code)
{
    return code == 0x061C || (code >= 0x200B && code <= 0x200F) || code == 0x2028 || code == 0x2029
        || (code >= 0x202A && code <= 0x202E) || (code >= 0x2060 && code <= 0x206F)
        || code == 0xFEFF;
}

} // namespace

bool needsControlNotation(char32_t code)
{
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || isFormatCharacter(code);
}

void appendControlNotation(char32_t code, QByteArray &out)
{
    if (code < 0x20 || code == 0x7F) {
        out.append('^');
        // Adding 0x40 moves the code to the ASCII letters and signs from '@' on: 0x1B becomes
        // 0x5B, shown as ^[.
        out.append(code == 0x7F ? '?' : char(code + 0x40));
    } else if (code <= 0x9F) {
        // Only codes that pass needsControlNotation belong here; a plain 0x41 would come out as
        // \x41.
        appendByteNotation(static_cast<unsigned char>(code), out);
    } else {
        out.append("<U+");
        // The first shift selects the highest digit written: 12 gives four digits, 16 five, 20
        // six.
        int shift = code > 0xFFFF ? (code > 0xFFFFF ? 20 : 16) : 12;
        for (; shift >= 0; shift -= 4)
            out.append(HexDigits[(code >> shift) & 0xF]);
        out.append('>');
    }
}

void appendByteNotation(unsigned char byte, QByteArray &out)
{
    out.append("\\x");
    out.append(HexDigits[byte >> 4]);
    out.append(HexDigits[byte & 0xF]);
}

QByteArray withControlNotation(QByteArrayView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const Utf8Sequence sequence = Utf8Sequence::at(text.sliced(i));
        if (sequence.kind != Utf8Sequence::Kind::Character) {
            appendByteNotation(static_cast<unsigned char>(text[i]), out);
            // Only one byte is skipped, so a valid character right after a stray byte is still
            // recognised.
            ++i;
            continue;
        }
        if (needsControlNotation(sequence.code))
            appendControlNotation(sequence.code, out);
        else
            out.append(text.sliced(i, sequence.length));
        i += sequence.length;
    }
    return out;
}
