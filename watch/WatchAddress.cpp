#include "watch/WatchAddress.h"

#include "platform/ControlNotation.h"

#include <optional>

namespace {

constexpr QByteArrayView GopherScheme = "gopher://";
constexpr uint16_t GopherPort = 70;

// gopher://host[:port]/TYPE selector as the finger address that asks the
// same: the selector is the request line, and the answer is read to the
// close, as for finger. The type only says how a gopher client would show
// the answer, so it is not part of what is asked.
std::optional<QByteArray> asFingerAddress(QByteArrayView text, QString &error)
{
    QByteArrayView rest = text.sliced(GopherScheme.size());
    if (const qsizetype hash = rest.indexOf('#'); hash >= 0)
        rest = rest.first(hash);
    const qsizetype slash = rest.indexOf('/');
    const QByteArrayView authority = slash >= 0 ? rest.first(slash) : rest;
    const QByteArrayView path = slash >= 0 ? rest.sliced(slash + 1) : QByteArrayView();
    if (authority.contains('@')) {
        error = QStringLiteral("Invalid gopher address \"%1\": it names no user")
                    .arg(ShortText::displayString(text));
        return std::nullopt;
    }
    const qsizetype bracket = authority.lastIndexOf(']');
    const bool hasPort = authority.sliced(bracket + 1).contains(':');
    return "finger://" + authority.toByteArray()
        + (hasPort ? QByteArray() : ':' + QByteArray::number(GopherPort)) + '/'
        + (path.isEmpty() ? QByteArray() : path.sliced(1).toByteArray());
}

} // namespace

WatchAddressParse ParseWatchAddress(QByteArrayView text)
{
    WatchAddressParse result;
    std::optional<QByteArray> gopher;
    if (text.size() >= GopherScheme.size()
        && text.first(GopherScheme.size()).toByteArray().toLower() == GopherScheme) {
        gopher = asFingerAddress(text, result.error);
        if (!gopher)
            return result;
    }
    const FingerAddressParse parsed = ParseFingerAddress(gopher ? QByteArrayView(*gopher) : text);
    if (!parsed.ok) {
        result.error = parsed.error;
        return result;
    }
    if (parsed.address.host.isEmpty()) {
        result.error = QStringLiteral("No host given: write the address as user@host.");
        return result;
    }
    // user@host:port keeps its port in the host text, as the host box does.
    const HostPortParse hostPort = SplitHostPort(parsed.address.host);
    if (!hostPort.ok) {
        result.error = hostPort.error;
        return result;
    }
    result.ok = true;
    result.address.text = text.toByteArray();
    result.address.target.user = parsed.address.user;
    result.address.target.host = ShortText(hostPort.host.bytes().toLower());
    result.address.target.port = hostPort.port.value_or(parsed.address.port);
    return result;
}

QString WatchAddressText(QByteArrayView address)
{
    return QString::fromUtf8(withControlNotation(address));
}
