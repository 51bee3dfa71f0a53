/*
 * Reads and edits INI-style text held in memory. Both entry points cut the content into byte
 * ranges with splitLines, pick a section's span with findSection and then a key line inside it
 * with findKey. Lines are stored as offsets only and classified again by parse whenever they are
 * looked at, so the offsets must be used with the very content they came from. A look-up copies
 * the value out; an edit builds a new array around the original bytes, so comments, order and
 * spelling elsewhere survive.
 */
#include "platform/ProfileFile.h"

#include "platform/AsciiCase.h"

#include <QList>

namespace ProfileFile {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The result is a view into the same bytes, so it lives no longer than the caller's buffer; text
// made of blanks alone comes back empty.
QByteArrayView trimmed(QByteArrayView text)
{
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

bool sameName(QByteArrayView a, QByteArrayView b)
{
    return equalsIgnoringAsciiCase(a, b);
}

// One line of the file: [start, end) without its line feed, and textEnd also
// without a carriage return before it.
struct Line
{
    qsizetype start = 0;
    qsizetype end = 0;
    qsizetype textEnd = 0;
};

enum class LineKind { Other, Section, Key };

struct ParsedLine
{
    LineKind kind = LineKind::Other;
    QByteArrayView name; // section or key name, trimmed
    qsizetype valueStart = 0; // offset in the content of the first byte after "="
};

// For "a\r\nb" this gives {0, 2, 1} and {3, 4, 4}. A final line feed adds no empty line after it,
// and end equals the content size only for a last line that has no line feed.
QList<Line> splitLines(QByteArrayView content)
{
    QList<Line> lines;
    qsizetype start = 0;
    while (start < content.size()) {
        qsizetype end = content.indexOf('\n', start);
        if (end < 0)
            end = content.size();
        Line line {start, end, end};
        if (line.textEnd > line.start && content[line.textEnd - 1] == '\r')
            --line.textEnd;
        lines.append(line);
        start = end + 1;
    }
    return lines;
}

ParsedLine parse(QByteArrayView content, const Line &line)
{
    qsizetype start = line.start;
    // Left in place, the byte order mark would hide a "[" or become part of the key name on the
    // first line. It holds no line break, so that line is at least as long as the mark and the
    // length below cannot go negative.
    static constexpr QByteArrayView bom("\xEF\xBB\xBF");
    if (start == 0 && content.startsWith(bom))
        start = bom.size();
    const QByteArrayView raw = content.sliced(start, line.textEnd - start);
    const QByteArrayView text = trimmed(raw);
    ParsedLine parsed;
    if (text.isEmpty() || text.front() == ';' || text.front() == '#')
        return parsed;
    // Text after "]" is ignored. A "[" without "]" leaves the line as Other, even if it holds "=",
    // so it neither ends the section before it nor counts as a key.
    if (text.front() == '[') {
        const qsizetype close = text.indexOf(']');
        if (close < 0)
            return parsed;
        parsed.kind = LineKind::Section;
        parsed.name = trimmed(text.sliced(1, close - 1));
        return parsed;
    }
    // The search runs on raw, not on the trimmed text, so that the index still counts from start.
    // For "  k = v" starting at 10, equals is 4 and valueStart is 15.
    const qsizetype equals = raw.indexOf('=');
    if (equals < 0)
        return parsed;
    parsed.kind = LineKind::Key;
    parsed.name = trimmed(raw.first(equals));
    parsed.valueStart = start + equals + 1;
    return parsed;
}

// Where a section's lines are: the header's index and the index after its last line.
struct SectionSpan
{
    qsizetype header = -1;
    qsizetype end = -1;
};

// The first header with the name wins and the next header of any name closes the span, so a
// repeated section further down is not reached. Without a match both fields stay -1.
SectionSpan findSection(QByteArrayView content, const QList<Line> &lines, QByteArrayView section)
{
    SectionSpan span;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const ParsedLine parsed = parse(content, lines[i]);
        if (parsed.kind != LineKind::Section)
            continue;
        if (span.header >= 0) {
            span.end = i;
            return span;
        }
        if (sameName(parsed.name, section))
            span.header = i;
    }
    if (span.header >= 0)
        span.end = lines.size();
    return span;
}

// The first of several equal keys is the one found, for reading and for replacing alike.
qsizetype findKey(
    QByteArrayView content, const QList<Line> &lines, const SectionSpan &span, QByteArrayView key)
{
    for (qsizetype i = span.header + 1; i < span.end; ++i) {
        const ParsedLine parsed = parse(content, lines[i]);
        if (parsed.kind == LineKind::Key && sameName(parsed.name, key))
            return i;
    }
    return -1;
}

QByteArray lineBreakOf(const QList<Line> &lines)
{
    if (!lines.isEmpty() && lines.first().textEnd < lines.first().end)
        return QByteArrayLiteral("\r\n");
    return QByteArrayLiteral("\n");
}

} // namespace

std::optional<QByteArray> findValue(
    QByteArrayView content, QByteArrayView section, QByteArrayView key)
{
    const QList<Line> lines = splitLines(content);
    const SectionSpan span = findSection(content, lines, section);
    if (span.header < 0)
        return std::nullopt;
    const qsizetype index = findKey(content, lines, span, key);
    if (index < 0)
        return std::nullopt;
    // A key with nothing after "=" gives an empty array, which differs from the nullopt of a
    // missing key.
    const ParsedLine parsed = parse(content, lines[index]);
    const Line &line = lines[index];
    return trimmed(content.sliced(parsed.valueStart, line.textEnd - parsed.valueStart))
        .toByteArray();
}

QByteArray withValue(
    QByteArrayView content, QByteArrayView section, QByteArrayView key, QByteArrayView value)
{
    const QList<Line> lines = splitLines(content);
    const QByteArray lineBreak = lineBreakOf(lines);
    const SectionSpan span = findSection(content, lines, section);
    QByteArray result;

    // The first break finishes an open last line and the second leaves an empty line before the
    // new header: "a=1" becomes "a=1\n\n[s]\nk=v\n". Empty content gets neither.
    if (span.header < 0) {
        result = content.toByteArray();
        if (!result.isEmpty() && !result.endsWith('\n'))
            result += lineBreak;
        if (!result.isEmpty())
            result += lineBreak;
        result += '[' + section.toByteArray() + ']' + lineBreak;
        result += key.toByteArray() + '=' + value.toByteArray() + lineBreak;
        return result;
    }

    const qsizetype index = findKey(content, lines, span, key);
    if (index >= 0) {
        // Keep the key's spelling and the blanks after "="; replace the value only.
        const Line &line = lines[index];
        qsizetype valueStart = parse(content, line).valueStart;
        // The bound keeps a value of blanks alone from running past its line. Cutting at textEnd
        // drops blanks after the old value but keeps the carriage return: "k =  old \r\n" becomes
        // "k =  new\r\n".
        while (valueStart < line.textEnd && isBlank(content[valueStart]))
            ++valueStart;
        result = content.first(valueStart).toByteArray();
        result += value;
        result += content.sliced(line.textEnd);
        return result;
    }

    // A new key goes after the section's last key line, or right under its header.
    qsizetype after = span.header;
    for (qsizetype i = span.header + 1; i < span.end; ++i) {
        if (parse(content, lines[i]).kind == LineKind::Key)
            after = i;
    }
    const Line &line = lines[after];
    const QByteArray newLine = key.toByteArray() + '=' + value.toByteArray();
    // Here a line feed stands at line.end, so end + 1 is a valid cut even at the very end of the
    // content. Otherwise the line is the unfinished last one and needs a break first: "[s]"
    // becomes "[s]\nk=v\n".
    if (line.end < content.size()) {
        result = content.first(line.end + 1).toByteArray();
        result += newLine + lineBreak;
        result += content.sliced(line.end + 1);
    } else {
        result = content.toByteArray() + lineBreak + newLine + lineBreak;
    }
    return result;
}

} // namespace ProfileFile
