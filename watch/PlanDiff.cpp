#include "watch/PlanDiff.h"

#include <dtl/dtl.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;
using LineDiff = dtl::Diff<std::string, Lines>;
using LineChange = std::pair<std::string, dtl::elemInfo>;

constexpr qsizetype ContextLines = dtl::DTL_CONTEXT_SIZE;

Lines splitLines(QByteArrayView text)
{
    Lines lines;
    while (!text.isEmpty()) {
        const qsizetype end = text.indexOf('\n');
        QByteArrayView line = end < 0 ? text : text.first(end);
        text = end < 0 ? QByteArrayView() : text.sliced(end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        lines.emplace_back(line.data(), size_t(line.size()));
    }
    return lines;
}

// GNU diff's form of a range: an empty one names the line before it.
void appendRange(QByteArray &out, char mark, long long start, long long count)
{
    out += ' ';
    out += mark;
    out += QByteArray::number(count == 0 ? start - 1 : start);
    if (count != 1) {
        out += ',';
        out += QByteArray::number(count);
    }
}

// True for a line that both versions have.
bool kept(const LineChange &line)
{
    return line.second.type == dtl::SES_COMMON;
}

} // namespace

QByteArray UnifiedPlanDiff(QByteArrayView before, QByteArrayView after)
{
    if (before == after)
        return {};
    const Lines a = splitLines(before);
    const Lines b = splitLines(after);
    if (a == b)
        return {};
    // Removed lines before the added ones in each change, as GNU diff has them.
    LineDiff diff(a, b, true);
    // Plans may be long: the library's limit on its work keeps the time
    // bounded, at the price of a longer diff for very different versions.
    diff.onHuge();
    diff.compose();
    // The hunks are made here from the library's edit script: its own hunks
    // split changes that are less than seven lines apart, and give the
    // second part less than three lines of context before it.
    const std::vector<LineChange> script = diff.getSes().getSequence();
    const auto count = qsizetype(script.size());
    QByteArray out;
    long long oldLine = 1; // the number of script[at]'s line in each version
    long long newLine = 1;
    qsizetype at = 0;
    while (at < count) {
        qsizetype change = at;
        while (change < count && kept(script[size_t(change)]))
            ++change;
        if (change == count)
            break;
        // The hunk takes in every change whose kept lines before it are
        // few enough to be context of both.
        qsizetype end = change;
        for (;;) {
            while (end < count && !kept(script[size_t(end)]))
                ++end;
            qsizetype next = end;
            while (next < count && kept(script[size_t(next)]))
                ++next;
            if (next == count || next - end > 2 * ContextLines) {
                end = std::min(count, end + ContextLines);
                break;
            }
            end = next;
        }
        const qsizetype begin = std::max(at, change - ContextLines);
        oldLine += begin - at;
        newLine += begin - at;
        long long oldCount = 0;
        long long newCount = 0;
        for (qsizetype i = begin; i < end; ++i) {
            const dtl::edit_t type = script[size_t(i)].second.type;
            oldCount += type != dtl::SES_ADD;
            newCount += type != dtl::SES_DELETE;
        }
        out += "@@";
        appendRange(out, '-', oldLine, oldCount);
        appendRange(out, '+', newLine, newCount);
        out += " @@\n";
        for (qsizetype i = begin; i < end; ++i) {
            const LineChange &line = script[size_t(i)];
            out += line.second.type == dtl::SES_ADD   ? '+'
                : line.second.type == dtl::SES_DELETE ? '-'
                                                      : ' ';
            out += QByteArrayView(line.first.data(), qsizetype(line.first.size()));
            out += '\n';
        }
        oldLine += oldCount;
        newLine += newCount;
        at = end;
    }
    return out;
}

bool SamePlanLines(QByteArrayView before, QByteArrayView after)
{
    return before == after || splitLines(before) == splitLines(after);
}
