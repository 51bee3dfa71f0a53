#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Makes a reply safe to print on a terminal: tab and line feed pass, CR LF
// becomes LF, and every other control character is shown visibly instead of
// reaching the terminal (^M, ^[ and ^? for the ASCII ones, \x9B for C1
// controls). On a UTF-8 terminal the bidirectional and invisible format
// characters are shown too (<U+202E>, <U+200B>), so a reply cannot reorder or
// hide what the reader sees, and every byte that is not part of a well-formed
// sequence is shown as \xFF, so a stray byte neither becomes a replacement
// character nor (0x80 to 0x9F) a C1 control; the characters around it stay
// UTF-8. On a terminal of any other set every byte is one character, and the
// bytes 0x80 to 0x9F are its C1 controls, since a Latin-1 terminal takes 0x9B
// as the start of an escape sequence. Other bytes pass unchanged. Blocks may
// split a CR LF pair or a UTF-8 sequence anywhere.
class TerminalFilter
{
public:
    enum class Encoding { Utf8, SingleByte };

    explicit TerminalFilter(Encoding encoding = Encoding::Utf8)
        : m_encoding(encoding)
    { }

    // The character set of the locale the environment names (LC_ALL,
    // LC_CTYPE, LANG), which is the terminal's.
    static Encoding localeEncoding();

    QByteArray feed(QByteArrayView bytes);
    // What a last block left pending (a CR, a lead byte).
    QByteArray finish();

private:
    void take(unsigned char byte, QByteArray &out);
    void takeCharacter(unsigned char byte, QByteArray &out);
    void takeSequence(QByteArray &out, bool last);

    Encoding m_encoding;
    bool m_pendingCr = false;
    // The bytes of a UTF-8 sequence that a block left unfinished.
    QByteArray m_sequence;
};
