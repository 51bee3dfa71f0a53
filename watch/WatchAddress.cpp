#include "watch/WatchAddress.h"

#include "platform/ControlNotation.h"

WatchAddressParse ParseWatchAddress(QByteArrayView text)
{
    WatchAddressParse result;
    const FingerAddressParse parsed = ParseFingerAddress(text);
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
