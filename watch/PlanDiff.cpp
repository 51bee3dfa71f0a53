#include "watch/PlanDiff.h"

#include <dtl/dtl.hpp>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

using Line = std::string_view;
using Lines = std::vector<Line>;
using LineDiff = dtl::Diff<Line, Lines>;
using LineChange = std::pair<Line, dtl::elemInfo>;

constexpr qsizetype ContextLines = dtl::DTL_CONTEXT_SIZE;

// Views into text, which outlives them.
Lines splitLines(QByteArrayView text)
{
    Lines lines;
    for (const QByteArrayView line : PlanLines(text))
        lines.emplace_back(line.data(), size_t(line.size()));
    return lines;
}

LineChange change(Line line, dtl::edit_t type)
{
    dtl::elemInfo info {};
    info.type = type;
    return {line, info};
}

// The edit script from the first line to the last: the common start and
// end as kept lines, and between them the library's shortest script, or
// within the bound the whole middle replaced.
std::vector<LineChange> editScript(const Lines &a, const Lines &b, bool &replaced)
{
    size_t start = 0;
    while (start < a.size() && start < b.size() && a[start] == b[start])
        ++start;
    size_t end = 0;
    while (end < a.size() - start && end < b.size() - start
        && a[a.size() - 1 - end] == b[b.size() - 1 - end])
        ++end;
    std::vector<LineChange> script;
    script.reserve(a.size() + b.size() - start - end);
    for (size_t i = 0; i < start; ++i)
        script.push_back(change(a[i], dtl::SES_COMMON));
    const Lines oldMiddle(a.begin() + qsizetype(start), a.end() - qsizetype(end));
    const Lines newMiddle(b.begin() + qsizetype(start), b.end() - qsizetype(end));
    const qint64 work = qint64(oldMiddle.size()) * qint64(newMiddle.size());
    replaced = work > PlanDiff::MaxDiffWork;
    if (replaced || oldMiddle.empty() || newMiddle.empty()) {
        for (const Line &line : oldMiddle)
            script.push_back(change(line, dtl::SES_DELETE));
        for (const Line &line : newMiddle)
            script.push_back(change(line, dtl::SES_ADD));
    } else {
        // Removed lines before the added ones in each change, as GNU diff
        // has them. The library's onHuge would bound its memory only, not
        // its time; the bound above is what keeps the time in hand.
        LineDiff diff(oldMiddle, newMiddle, true);
        diff.compose();
        const std::vector<LineChange> middle = diff.getSes().getSequence();
        script.insert(script.end(), middle.begin(), middle.end());
    }
    for (size_t i = b.size() - end; i < b.size(); ++i)
        script.push_back(change(b[i], dtl::SES_COMMON));
    return script;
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

// The hunks are made here from the edit script: the library's own hunks
// split changes that are less than seven lines apart, and give the second
// part less than three lines of context before it.
QByteArray hunksOf(const std::vector<LineChange> &script)
{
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

QByteArray headerTime(const QDateTime &time)
{
    const QDateTime local
        = (time.isValid() ? time : QDateTime::fromSecsSinceEpoch(0)).toLocalTime();
    const int offsetMinutes = local.offsetFromUtc() / 60;
    return local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1()
        + QString::asprintf(" %c%02d%02d", offsetMinutes < 0 ? '-' : '+',
            std::abs(offsetMinutes) / 60, std::abs(offsetMinutes) % 60)
              .toLatin1();
}

} // namespace

PlanDiff DiffPlanVersions(QByteArrayView before, QByteArrayView after)
{
    PlanDiff result;
    if (before == after)
        return result;
    const Lines a = splitLines(before);
    const Lines b = splitLines(after);
    if (a == b)
        return result;
    const std::vector<LineChange> script = editScript(a, b, result.replaced);
    for (const LineChange &line : script) {
        result.removedLines += line.second.type == dtl::SES_DELETE;
        result.addedLines += line.second.type == dtl::SES_ADD;
    }
    result.hunks = hunksOf(script);
    return result;
}

QByteArray UnifiedPlanDiff(QByteArrayView before, QByteArrayView after)
{
    return DiffPlanVersions(before, after).hunks;
}

QByteArray UnifiedDiffHeader(
    QByteArrayView name, const QDateTime &beforeTime, const QDateTime &afterTime)
{
    // A line end in the name would end the header line early.
    QByteArray safeName = name.toByteArray();
    safeName.replace('\n', ' ').replace('\r', ' ').replace('\t', ' ');
    return "--- " + safeName + '\t' + headerTime(beforeTime) + "\n+++ " + safeName + '\t'
        + headerTime(afterTime) + '\n';
}

QList<QByteArrayView> PlanLines(QByteArrayView text)
{
    QList<QByteArrayView> lines;
    while (!text.isEmpty()) {
        const qsizetype end = text.indexOf('\n');
        QByteArrayView line = end < 0 ? text : text.first(end);
        text = end < 0 ? QByteArrayView() : text.sliced(end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        lines.append(line);
    }
    return lines;
}

bool SamePlanLines(QByteArrayView before, QByteArrayView after)
{
    return before == after || splitLines(before) == splitLines(after);
}
