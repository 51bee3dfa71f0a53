/*
 * Reads finger targets from text and writes host and port back as text. ParseFingerAddress hands
 * text with the finger: scheme to parseUrl, which cuts it into views and fills the address only
 * after its checks; other text goes through SplitUserHost. SplitHostPort shares parsePort with
 * parseUrl, so both accept the same ports. A failure comes back as a result with ok false and a
 * message, not as an exception.
 */
#include "client/FingerAddress.h"

#include "client/SplitUserHost.h"
#include "platform/AsciiCase.h"

#include <optional>

namespace {

constexpr QByteArrayView Scheme = "finger:";

FingerAddressParse failure(QByteArrayView text, const QString &reason)
{
    FingerAddressParse result;
    result.error = QStringLiteral("Invalid finger address \"") + ShortText::displayString(text)
        + QStringLiteral("\": ") + reason;
    return result;
}

// -1 marks a character that is no hex digit, so that the caller can tell it from the digit 0.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Empty when an escape is malformed.
std::optional<QByteArray> percentDecoded(QByteArrayView text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            bytes.append(text[i]);
            continue;
        }
        // Both digits must be there: in "a%4" the % is at 1, and 1 + 2 is not below the size 3, so
        // the escape is refused instead of read past the end.
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // %41 gives 4 * 16 + 1 = 65, the letter A. A decoded byte is not scanned again, so %2541
        // becomes the text %41.
        bytes.append(char(high * 16 + low));
        i += 2;
    }
    return bytes;
}

bool holdsLineBreakOrNul(QByteArrayView bytes)
{
    return bytes.contains('\r') || bytes.contains('\n') || bytes.contains('\0');
}

// A port after ":"; empty text is the default port.
std::optional<uint16_t> parsePort(QByteArrayView text)
{
    if (text.isEmpty())
        return uint16_t(79);
    // Five digits are enough for 65535 and keep the sum at 99999 or less, so the int cannot
    // overflow. Longer spellings with leading zeros, such as 000079, are refused too.
    if (text.size() > 5)
        return std::nullopt;
    int port = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        port = port * 10 + (c - '0');
    }
    if (port < 1 || port > 65535)
        return std::nullopt;
    return uint16_t(port);
}

FingerAddressParse parseUrl(QByteArrayView whole)
{
    QByteArrayView rest = whole.sliced(Scheme.size());
    if (rest.startsWith("//"))
        rest = rest.sliced(2);
    // A fragment is never part of what is sent.
    if (const qsizetype hash = rest.indexOf('#'); hash >= 0)
        rest = rest.first(hash);

    const qsizetype slash = rest.indexOf('/');
    QByteArrayView authority = slash >= 0 ? rest.first(slash) : rest;
    const QByteArrayView path = slash >= 0 ? rest.sliced(slash + 1) : QByteArrayView();

    QByteArrayView userInfo;
    // The last @ divides, so a@b@gate means the user a@b at gate.
    if (const qsizetype at = authority.lastIndexOf('@'); at >= 0) {
        userInfo = authority.first(at);
        authority = authority.sliced(at + 1);
    }
    if (!userInfo.isEmpty() && !path.isEmpty())
        return failure(whole, QStringLiteral("it names the user twice"));

    QByteArrayView host = authority;
    QByteArrayView portText;
    if (authority.startsWith('[')) {
        const qsizetype close = authority.indexOf(']');
        if (close < 0)
            return failure(whole, QStringLiteral("the address literal has no closing \"]\""));
        // close is the index of the bracket, so the literal is close - 1 bytes long: in [::1]
        // close is 4 and the host is the 3 bytes ::1.
        host = authority.sliced(1, close - 1);
        const QByteArrayView after = authority.sliced(close + 1);
        if (!after.isEmpty() && !after.startsWith(':'))
            return failure(whole, QStringLiteral("unexpected text after \"]\""));
        portText = after.isEmpty() ? QByteArrayView() : after.sliced(1);
    } else if (const qsizetype colon = authority.indexOf(':'); colon >= 0) {
        if (authority.sliced(colon + 1).contains(':'))
            return failure(whole, QStringLiteral("an IPv6 address must be written in brackets"));
        host = authority.first(colon);
        portText = authority.sliced(colon + 1);
    }
    if (host.isEmpty())
        return failure(whole, QStringLiteral("it names no host"));
    if (holdsLineBreakOrNul(host) || host.contains(' '))
        return failure(whole, QStringLiteral("the host name is not valid"));
    const std::optional<uint16_t> port = parsePort(portText);
    if (!port)
        return failure(whole, QStringLiteral("the port must be a number from 1 to 65535"));

    // Decoding comes after the text is split, so %40 or %2F ends up in the user and does not act
    // as a separator. The line break test must follow it, because %0D and %0A become breaks only
    // here.
    const std::optional<QByteArray> user = percentDecoded(userInfo.isEmpty() ? path : userInfo);
    if (!user)
        return failure(whole, QStringLiteral("a \"%\" is not followed by two hexadecimal digits"));
    // The request is one line: a second one would go to the server unasked.
    if (holdsLineBreakOrNul(*user))
        return failure(whole, QStringLiteral("the user name holds a line break or a NUL byte"));
    // Cut to fit, they would ask another user, or another host.
    if (user->size() > ShortText::MaxLength)
        return failure(whole, QStringLiteral("the user name is longer than 255 bytes"));
    // The user was measured after decoding, where an escape is one byte; the host is measured as
    // written, since it is not decoded.
    if (host.size() > ShortText::MaxLength)
        return failure(whole, QStringLiteral("the host name is longer than 255 bytes"));

    FingerAddressParse result;
    result.ok = true;
    result.address.user = ShortText(*user);
    result.address.host = ShortText(host);
    result.address.port = *port;
    return result;
}

} // namespace

// The result starts as the answer for text without a port: ok, all of it host, port unset. The
// early returns below hand back just that.
HostPortParse SplitHostPort(const ShortText &text)
{
    const QByteArrayView all(text.bytes());
    HostPortParse result;
    result.ok = true;
    result.host = text;
    QByteArrayView portText;
    if (all.startsWith('[')) {
        const qsizetype close = all.indexOf(']');
        // The size is compared before all[close + 1] is read, which keeps the index in bounds.
        // [::1] returns here with its brackets, while [::1]:7979 goes on to give ::1 and 7979.
        if (close < 0 || close + 1 == all.size() || all[close + 1] != ':')
            return result;
        result.host = ShortText(all.sliced(1, close - 1));
        portText = all.sliced(close + 2);
    } else {
        const qsizetype colon = all.indexOf(':');
        if (colon < 0 || all.sliced(colon + 1).contains(':'))
            return result;
        result.host = ShortText(all.first(colon));
        portText = all.sliced(colon + 1);
    }
    result.port = parsePort(portText);
    // A colon with nothing after it, as in "gate:", passes with port set to 79 and not unset, so
    // BFingerClick takes 79 over its own m_port.
    if (!result.port || result.host.isEmpty()) {
        result.ok = false;
        result.error = QStringLiteral("Invalid host \"") + text.toDisplayString()
            + (result.host.isEmpty()
                    ? QStringLiteral("\": it names no host")
                    : QStringLiteral("\": the port must be a number from 1 to 65535"));
    }
    return result;
}

// host must come without brackets: any colon in it adds a pair, so ::1 and 79 give [::1]:79.
ShortText JoinHostPort(const ShortText &host, uint16_t port)
{
    const QByteArray bare = host.bytes();
    const QByteArray joined
        = (bare.contains(':') ? '[' + bare + ']' : bare) + ':' + QByteArray::number(port);
    // The length is tested before a ShortText is built, because a cut would take digits off the
    // port at the end.
    return joined.size() > ShortText::MaxLength ? host : ShortText(joined);
}

// The size test must come first, as first() needs that many bytes. parseUrl relies on it as well
// when it slices the scheme off.
bool isFingerUrl(QByteArrayView text)
{
    return text.size() >= Scheme.size()
        && equalsIgnoringAsciiCase(text.first(Scheme.size()), Scheme);
}

FingerAddressParse ParseFingerAddress(QByteArrayView text)
{
    // The scheme is tested before the length, so a finger: address may exceed 255 bytes as a
    // whole; parseUrl limits its user and host one by one.
    if (isFingerUrl(text))
        return parseUrl(text);
    // Cut to fit, the text would lose the end of its host (a host "gate.example.org"
    // becoming "gate"), or its host and port as a whole.
    if (text.size() > ShortText::MaxLength)
        return failure(text, QStringLiteral("it is longer than 255 bytes"));
    const UserHost parts = SplitUserHost(ShortText(text));
    // As in a finger: address, the request stays one line.
    if (holdsLineBreakOrNul(parts.user.bytes()))
        return failure(text, QStringLiteral("the user name holds a line break or a NUL byte"));
    if (holdsLineBreakOrNul(parts.host.bytes()))
        return failure(text, QStringLiteral("the host name is not valid"));
    FingerAddressParse result;
    result.ok = true;
    result.address.user = parts.user;
    // No port is looked for in this form, so address.port keeps its initial 79.
    result.address.host = parts.host;
    return result;
}
