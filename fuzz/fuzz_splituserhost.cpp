// SplitUserHost: the user part before the first "@", the host part after it.
#include "client/SplitUserHost.h"
#include "fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The checks use text.bytes(), so they hold for whatever ShortText keeps of the input.
    const ShortText text(QByteArrayView(data, qsizetype(size)));
    const UserHost parts = SplitUserHost(text);
    const QByteArray &bytes = text.bytes();
    const qsizetype at = bytes.indexOf('@');

    FUZZ_CHECK(!parts.user.bytes().contains('@') && !parts.host.bytes().contains('@'));
    if (at < 0) {
        FUZZ_CHECK(parts.user == text && parts.host.isEmpty());
        return 0;
    }
    FUZZ_CHECK(parts.user.bytes() == bytes.first(at));
    QByteArray host = bytes.sliced(at + 1);
    // Each further "@" is dropped from the host: "a@b@c" must give user "a" and host "bc".
    host.replace("@", "");
    FUZZ_CHECK(parts.host.bytes() == host);
    return 0;
}
