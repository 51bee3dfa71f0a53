/*
 * Decodes the one UTF-8 sequence at the front of a byte view: the lead byte fixes how many bytes
 * follow and the range of the second, then a loop checks and folds in each.
 */
#include "platform/Utf8Sequence.h"

Utf8Sequence Utf8Sequence::at(QByteArrayView bytes)
{
    const auto lead = static_cast<unsigned char>(bytes.front());
    if (lead < 0x80)
        return {Kind::Character, lead, 1};
    int continuations = 0;
    char32_t code = 0;
    // The range of the second byte, narrowed where the lead alone would allow
    // an overlong form, a surrogate or a code above U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // C0 and C1 could only begin overlong forms, so they end in the last branch.
    if (lead >= 0xC2 && lead <= 0xDF) {
        continuations = 1;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        continuations = 2;
        code = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        continuations = 3;
        code = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return {};
    }
    for (int i = 1; i <= continuations; ++i) {
        // E2 82 alone is Incomplete, but E2 28 is Invalid.
        if (i >= bytes.size())
            return {Kind::Incomplete, 0, 0};
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte < low || byte > high)
            return {};
        // E2 82 AC gives 0x02, then 0x82, then 0x20AC.
        code = (code << 6) | (byte & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    return {Kind::Character, code, continuations + 1};
}
