#include "watch/PlanDiff.h"

#include <dtl/dtl.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;
using LineDiff = dtl::Diff<std::string, Lines>;
using LineChange = std::pair<std::string, dtl::elemInfo>;

constexpr long long ContextLines = dtl::DTL_CONTEXT_SIZE;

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

void appendLines(QByteArray &out, const std::vector<LineChange> &lines)
{
    for (const LineChange &line : lines) {
        out += line.second.type == dtl::SES_ADD   ? '+'
            : line.second.type == dtl::SES_DELETE ? '-'
                                                  : ' ';
        out += QByteArrayView(line.first.data(), qsizetype(line.first.size()));
        out += '\n';
    }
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
    LineDiff diff(a, b);
    // Plans may be long: the library's limit on its work keeps the time
    // bounded, at the price of a longer diff for very different versions.
    diff.onHuge();
    diff.compose();
    diff.composeUnifiedHunks();
    QByteArray out;
    for (const auto &hunk : diff.getUniHunks()) {
        std::vector<LineChange> lines = hunk.common[0];
        lines.insert(lines.end(), hunk.change.begin(), hunk.change.end());
        lines.insert(lines.end(), hunk.common[1].begin(), hunk.common[1].end());
        // The library can end a hunk that reaches the last line with one
        // line of context too many.
        long long trailing = 0;
        for (auto line = lines.rbegin();
             line != lines.rend() && line->second.type == dtl::SES_COMMON; ++line)
            ++trailing;
        const long long extra = std::max(0LL, trailing - ContextLines);
        lines.resize(lines.size() - size_t(extra));
        out += "@@";
        appendRange(out, '-', hunk.a, hunk.b - extra);
        appendRange(out, '+', hunk.c, hunk.d - extra);
        out += " @@\n";
        appendLines(out, lines);
    }
    return out;
}

bool SamePlanLines(QByteArrayView before, QByteArrayView after)
{
    return before == after || splitLines(before) == splitLines(after);
}
