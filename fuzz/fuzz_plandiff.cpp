// The diff of two plan versions, on any bytes: it is empty exactly when the
// lines are the same, every line it holds is a hunk header, a kept, a removed
// or an added line, and each hunk holds the lines its header counts.
#include "fuzz/FuzzCheck.h"
#include "watch/PlanDiff.h"

#include <QByteArrayList>

#include <fuzzer/FuzzedDataProvider.h>

namespace {

// "@@ -a,b +c,d @@" (",b" and ",d" may be missing, meaning 1): b and d.
bool hunkCounts(const QByteArray &header, int &before, int &after)
{
    const QByteArrayList parts = header.split(' ');
    if (parts.size() < 4 || parts[0] != "@@" || parts[3] != "@@" || !parts[1].startsWith('-')
        || !parts[2].startsWith('+'))
        return false;
    const auto countOf = [](const QByteArray &range, int &count) {
        const qsizetype comma = range.indexOf(',');
        bool ok = true;
        count = comma < 0 ? 1 : range.mid(comma + 1).toInt(&ok);
        return ok && count >= 0;
    };
    return countOf(parts[1], before) && countOf(parts[2], after);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string first = input.ConsumeRandomLengthString(4096);
    const std::string second = input.ConsumeRemainingBytesAsString();
    const QByteArray before = QByteArray::fromStdString(first);
    const QByteArray after = QByteArray::fromStdString(second);

    const QByteArray diff = UnifiedPlanDiff(before, after);
    FUZZ_CHECK(diff.isEmpty() == SamePlanLines(before, after));
    FUZZ_CHECK(SamePlanLines(before, before));
    FUZZ_CHECK(UnifiedPlanDiff(after, after).isEmpty());
    if (diff.isEmpty())
        return 0;
    FUZZ_CHECK(diff.endsWith('\n'));
    FUZZ_CHECK(diff.startsWith("@@ "));

    QByteArrayList lines = diff.split('\n');
    lines.removeLast();
    int before_left = 0;
    int after_left = 0;
    for (const QByteArray &line : std::as_const(lines)) {
        if (line.startsWith("@@")) {
            FUZZ_CHECK(before_left == 0 && after_left == 0);
            FUZZ_CHECK(hunkCounts(line, before_left, after_left));
            continue;
        }
        FUZZ_CHECK(!line.isEmpty());
        switch (line[0]) {
        case ' ':
            --before_left;
            --after_left;
            break;
        case '-':
            --before_left;
            break;
        case '+':
            --after_left;
            break;
        default:
            FUZZ_CHECK(!"a line that is neither kept, removed nor added");
        }
        FUZZ_CHECK(before_left >= 0 && after_left >= 0);
    }
    FUZZ_CHECK(before_left == 0 && after_left == 0);
    return 0;
}
