/*
 * Translates a reply byte by byte, finding line ends by the low seven bits. Only m_afterCr lasts
 * between calls, so a CR LF split over two blocks still ends one line.
 */
#include "plans/DebianFingerText.h"

#include <utility>

QByteArray DebianFingerText::feed(QByteArrayView bytes)
{
    QByteArray out;
    out.reserve(bytes.size());
    for (const char each : bytes) {
        const unsigned char byte = static_cast<unsigned char>(each);
        const unsigned char low = byte & 0x7F;
        const bool afterCr = std::exchange(m_afterCr, false);
        if (low == '\r') {
            m_afterCr = true;
            out.append('\n');
        } else if (low == '\n') {
            if (!afterCr)
                out.append('\n');
        } else if (byte == '\t' || (low >= 0x20 && low != 0x7F && (byte < 0x80 || byte >= 0xA0))) {
            out.append(char(byte));
        } else {
            if (byte & 0x80)
                out.append("M-");
            out.append('^');
            // For 0x9B, low is 0x1B, and adding 0x40 gives '[', so M-^[ is written.
            out.append(low == 0x7F ? '?' : char(low + '@'));
        }
    }
    return out;
}
