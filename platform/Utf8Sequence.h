#pragma once

#include <QByteArrayView>

// One step of reading UTF-8 byte by byte, where each byte that is not part of
// a well-formed sequence has to be told apart from the characters around it
// (which a decoder that gives up on the whole text, or that replaces the
// byte, cannot do). Well-formed means as the Unicode standard says: no
// overlong form, no surrogate, nothing above U+10FFFF.
struct Utf8Sequence
{
    enum class Kind {
        Character, // length bytes make code
        Incomplete, // all the bytes there are begin a well-formed sequence
        Invalid, // the first byte is part of no well-formed sequence
    };

    Kind kind = Kind::Invalid;
    char32_t code = 0;
    int length = 0;

    // The sequence at the start of bytes (which must not be empty).
    static Utf8Sequence at(QByteArrayView bytes);
};
