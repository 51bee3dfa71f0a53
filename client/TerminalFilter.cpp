#include "client/TerminalFilter.h"

#include "client/ControlNotation.h"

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
    if (m_pendingC2)
        out.append('\xC2');
    m_pendingCr = m_pendingC2 = false;
    m_continuations = 0;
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
    if (m_encoding == Encoding::Utf8 && continuesSequence(byte, out))
        return;
    if (byte == '\r') {
        m_pendingCr = true;
    } else if (byte == '\t' || byte == '\n') {
        out.append(char(byte));
    } else if (byte < 0x20 || byte == 0x7F || (byte >= 0x80 && byte <= 0x9F)) {
        appendControlNotation(byte, out);
    } else if (m_encoding == Encoding::Utf8 && byte == 0xC2) {
        m_pendingC2 = true; // U+0080 to U+009F are C1 controls
    } else {
        out.append(char(byte));
        if (m_encoding == Encoding::Utf8)
            startSequence(byte);
    }
}

// True when byte belongs to the sequence in progress and has been handled.
bool TerminalFilter::continuesSequence(unsigned char byte, QByteArray &out)
{
    if (m_pendingC2) {
        m_pendingC2 = false;
        if (byte >= 0x80 && byte <= 0x9F) {
            appendControlNotation(byte, out);
            return true;
        }
        out.append('\xC2');
        if (byte >= 0x80 && byte <= 0xBF) {
            out.append(char(byte));
            return true;
        }
        return false;
    }
    if (m_continuations == 0)
        return false;
    if (byte < m_low || byte > m_high) {
        // A broken sequence: the terminal shows what came as a replacement
        // character, and this byte starts afresh.
        m_continuations = 0;
        return false;
    }
    out.append(char(byte));
    --m_continuations;
    m_low = 0x80;
    m_high = 0xBF;
    return true;
}

// The well-formed sequences: no overlong form, no surrogate, nothing above U+10FFFF.
void TerminalFilter::startSequence(unsigned char lead)
{
    m_low = 0x80;
    m_high = 0xBF;
    if (lead >= 0xC3 && lead <= 0xDF) {
        m_continuations = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        m_continuations = 2;
        if (lead == 0xE0)
            m_low = 0xA0;
        else if (lead == 0xED)
            m_high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        m_continuations = 3;
        if (lead == 0xF0)
            m_low = 0x90;
        else if (lead == 0xF4)
            m_high = 0x8F;
    } else {
        m_continuations = 0;
    }
}
