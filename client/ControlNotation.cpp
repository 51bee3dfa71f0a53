/*
 * Makes control bytes printable: withControlNotation walks UTF-8 text once, passes each control
 * code to appendControlNotation and copies the other bytes unchanged.
 */
#include "client/ControlNotation.h"

void appendControlNotation(char32_t code, QByteArray &out)
{
    if (code >= 0x80) {
        static constexpr char digits[] = "0123456789ABCDEF";
        out.append("\\x");
        out.append(digits[(code >> 4) & 0xF]);
        out.append(digits[code & 0xF]);
        return;
    }
    out.append('^');
    // Adding 0x40 moves 0x0D to M and 0x1B to [. 0x7F would land on 0xBF, so it is handled apart.
    out.append(code == 0x7F ? '?' : char(code + 0x40));
}

QByteArray withControlNotation(QByteArrayView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // At the end of text next is 0, which fails the C1 test, so a final 0xC2 is copied.
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (byte < 0x20 || byte == 0x7F) {
            appendControlNotation(byte, out);
        } else if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
            appendControlNotation(next, out);
            ++i;
        } else if (byte >= 0xC0) {
            // A lead byte takes its continuation bytes along, whatever their value.
            out.append(char(byte));
            // Otherwise the 0x80 inside E2 80 99 would be shown as \x80.
            for (int k = 0; k < 3 && i + 1 < text.size()
                 && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80;
                 ++k)
                out.append(text[++i]);
        } else if (byte >= 0x80 && byte <= 0x9F) {
            appendControlNotation(byte, out);
        } else {
            out.append(char(byte));
        }
    }
    return out;
}
