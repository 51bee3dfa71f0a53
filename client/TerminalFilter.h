#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Makes a reply safe to print on a terminal: tab and line feed pass, CR LF
// becomes LF, and every other control character is shown visibly instead of
// reaching the terminal (^M, ^[ and ^? for the ASCII ones, \x9B for C1
// controls). Other bytes pass unchanged. What counts as a C1 control depends on
// the terminal's character set: in UTF-8, the code points U+0080 to U+009F
// and any byte from 0x80 to 0x9F that is not part of a well-formed sequence
// (an overlong form of a control is not well-formed); in any other set, every
// byte from 0x80 to 0x9F, since a Latin-1 terminal takes 0x9B as the start
// of an escape sequence. Blocks may split a CR LF pair or a UTF-8 sequence
// anywhere.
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
    bool continuesSequence(unsigned char byte, QByteArray &out);
    void startSequence(unsigned char lead);

    Encoding m_encoding;
    bool m_pendingCr = false;
    bool m_pendingC2 = false;
    // The UTF-8 sequence in progress: bytes still to come, and the range the
    // next one must fall in.
    int m_continuations = 0;
    unsigned char m_low = 0x80;
    unsigned char m_high = 0xBF;
};
