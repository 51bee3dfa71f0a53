// How the self-check words what a server answered: any answer gives one
// quoted line, shortened, with no control character left raw.
#include "client/ProbeReport.h"
#include "fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray answer(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QString &text : {ProbeReport::firstLine(answer), ProbeReport::quoted(answer)}) {
        FUZZ_CHECK(text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"'));
        for (const QChar c : text)
            FUZZ_CHECK(c.unicode() >= 0x20 && c.unicode() != 0x7f
                && !(c.unicode() >= 0x80 && c.unicode() < 0xa0));
    }
    // The first line is cut to 48 bytes before the notation, which writes a
    // byte in at most 8 characters ("<U+202E>").
    FUZZ_CHECK(ProbeReport::firstLine(answer).size() <= 2 + 48 * 8);
    return 0;
}
