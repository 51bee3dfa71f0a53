#include "client/TerminalFilter.h"

#include "platform/ControlNotation.h"
#include "platform/Utf8Sequence.h"

#include <clocale>

#include <langinfo.h>

TerminalFilter::Encoding TerminalFilter::localeEncoding()
{
    // Asked of a locale made from the environment, not of the process's own:
    // Qt may have switched that to UTF-8 whatever the terminal uses.
    const locale_t locale = ::newlocale(LC_CTYPE_MASK, "", locale_t(0));
    if (locale != locale_t(0)) {
        const bool utf8 = qstrcmp(::nl_langinfo_l(CODESET, locale), "UTF-8") == 0;
        ::freelocale(locale);
        return utf8 ? Encoding::Utf8 : Encoding::SingleByte;
    }
    // A locale that is not installed: its name is all there is to go by.
    QByteArray name;
    for (const char *variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        name = qgetenv(variable);
        if (!name.isEmpty())
            break;
    }
    name = name.toLower();
    return name.contains("utf-8") || name.contains("utf8") ? Encoding::Utf8 : Encoding::SingleByte;
}

QByteArray TerminalFilter::feed(QByteArrayView bytes)
{
    QByteArray out;
    out.reserve(bytes.size());
    for (const char byte : bytes)
        take(static_cast<unsigned char>(byte), out);
    return out;
}

QByteArray TerminalFilter::finish()
{
    QByteArray out;
    if (m_pendingCr)
        out.append("^M");
    m_pendingCr = false;
    takeSequence(out, true);
    return out;
}

void TerminalFilter::take(unsigned char byte, QByteArray &out)
{
    if (m_pendingCr) {
        m_pendingCr = false;
        if (byte == '\n') {
            out.append('\n');
            return;
        }
        out.append("^M");
    }
    if (m_encoding == Encoding::Utf8 && (byte >= 0x80 || !m_sequence.isEmpty())) {
        m_sequence.append(char(byte));
        takeSequence(out, false);
        return;
    }
    takeCharacter(byte, out);
}

// A character of one byte: ASCII, or any byte of a single-byte set.
void TerminalFilter::takeCharacter(unsigned char byte, QByteArray &out)
{
    if (byte == '\r')
        m_pendingCr = true;
    else if (byte == '\t' || byte == '\n' || !needsControlNotation(byte))
        out.append(char(byte));
    else
        appendControlNotation(byte, out);
}

// Writes what the pending UTF-8 bytes make; a sequence that is not complete yet
// waits for the next block unless this is the last.
void TerminalFilter::takeSequence(QByteArray &out, bool last)
{
    while (!m_sequence.isEmpty()) {
        const Utf8Sequence sequence = Utf8Sequence::at(m_sequence);
        if (sequence.kind == Utf8Sequence::Kind::Incomplete && !last)
            return;
        if (sequence.kind != Utf8Sequence::Kind::Character) {
            // The terminal would draw a replacement character, or take a
            // lone 0x9B as an escape: the byte is shown as a byte instead.
            appendByteNotation(static_cast<unsigned char>(m_sequence.front()), out);
            m_sequence.remove(0, 1);
        } else if (sequence.code < 0x80) {
            takeCharacter(static_cast<unsigned char>(sequence.code), out);
            m_sequence.remove(0, 1);
        } else {
            if (needsControlNotation(sequence.code))
                appendControlNotation(sequence.code, out);
            else
                out.append(m_sequence.first(sequence.length));
            m_sequence.remove(0, sequence.length);
        }
    }
}
