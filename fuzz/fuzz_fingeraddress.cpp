// The command line's query text: user@host, or a finger: address.
#include "client/FingerAddress.h"
#include "client/SplitUserHost.h"
#include "fuzz/FuzzCheck.h"

namespace {

bool holdsLineBreakOrNul(const ShortText &text)
{
    const QByteArray &b = text.bytes();
    return b.contains('\r') || b.contains('\n') || b.contains('\0');
}

QByteArray percentEncoded(const QByteArray &bytes)
{
    return bytes.toPercentEncoding();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView text(data, qsizetype(size));
    const FingerAddressParse parsed = ParseFingerAddress(text);

    if (!isFingerUrl(text)) {
        // user@host is split as the window splits it, and fails only when a
        // part would put a second line into the request, or when it would be cut.
        const UserHost parts = SplitUserHost(ShortText(text));
        const bool oneLine = !holdsLineBreakOrNul(parts.user) && !holdsLineBreakOrNul(parts.host);
        FUZZ_CHECK(parsed.ok == (oneLine && text.size() <= ShortText::MaxLength));
        if (!parsed.ok) {
            FUZZ_CHECK(!parsed.error.isEmpty());
            return 0;
        }
        FUZZ_CHECK(parsed.address.user == parts.user && parsed.address.host == parts.host);
        FUZZ_CHECK(parsed.address.port == 79);
        return 0;
    }
    if (!parsed.ok) {
        FUZZ_CHECK(!parsed.error.isEmpty());
        return 0;
    }
    const FingerAddress &a = parsed.address;
    // What is sent is one line, to a host that was named, on a real port.
    FUZZ_CHECK(!a.host.isEmpty() && a.port != 0);
    FUZZ_CHECK(!holdsLineBreakOrNul(a.user) && !holdsLineBreakOrNul(a.host));
    FUZZ_CHECK(!a.host.bytes().contains(' '));

    // The address written back in its plainest form names the same query.
    const QByteArray &host = a.host.bytes();
    const bool plainHost = !host.contains('[') && !host.contains(']') && !host.contains(':')
        && !host.contains('/') && !host.contains('#') && !host.contains('@');
    if (plainHost && a.user.size() < ShortText::MaxLength && host.size() < ShortText::MaxLength) {
        const QByteArray again = "finger://" + host + ':' + QByteArray::number(a.port) + '/'
            + percentEncoded(a.user.bytes());
        const FingerAddressParse reparsed = ParseFingerAddress(again);
        FUZZ_CHECK(reparsed.ok);
        FUZZ_CHECK(reparsed.address.user == a.user && reparsed.address.host == a.host
            && reparsed.address.port == a.port);
    }
    return 0;
}
