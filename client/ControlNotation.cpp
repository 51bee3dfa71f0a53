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
    out.append(code == 0x7F ? '?' : char(code + 0x40));
}
