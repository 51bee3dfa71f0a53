/*
 * Finds what a client would show badly in a plan and what keeps the server from sending it, and
 * turns the findings into text or JSON. checkContent works on bytes alone, line by line and then
 * over the whole, while checkServing looks at the file system and tries the server's own opening.
 * Findings are made through finding(), which keeps an English template and its arguments apart.
 * The wording is put together only when text() or translatedText() is called; format and
 * jsonObjects use the English one. Nothing is remembered between calls.
 */
#include "plans/PlanLint.h"

#include "client/ReplyView.h"
#include "plans/PlanLineEnds.h"
#include "platform/ControlNotation.h"
#include "platform/Utf8Sequence.h"
#include "server/PlanFile.h"
#include "server/RequestReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

#include <sys/stat.h>

namespace {

// %1 to %9 replaced in one pass, so that an argument holding "%1" stays as it is.
QString filled(QStringView text, const QStringList &args)
{
    QString out;
    out.reserve(text.size());
    // With the arguments "%2" and "x", "%1 and %2" gives "%2 and x", where a chain of arg() calls
    // could fill the inserted "%2" again. A "%" at the end, before a non-digit or with a number
    // that has no argument is copied as it is.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype index
            = i + 1 < text.size() && text[i] == u'%' ? text[i + 1].digitValue() : -1;
        if (index >= 1 && index <= args.size()) {
            out += args[index - 1];
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

constexpr const char *MoreOnLine = QT_TRANSLATE_NOOP("PlanLint", " (and %1 more on this line)");

} // namespace

QString PlanFinding::text() const
{
    QString out = filled(QString::fromUtf8(source), args);
    if (more > 0)
        out += QString::fromUtf8(MoreOnLine).arg(more);
    return out;
}

QString PlanFinding::translatedText() const
{
    // The template is translated before the arguments go in: the translator's catalogue knows the
    // text with its "%1", not the filled one.
    QString out = filled(QCoreApplication::translate("PlanLint", source), args);
    if (more > 0)
        out += QCoreApplication::translate("PlanLint", MoreOnLine).arg(more);
    return out;
}

namespace PlanLint {

namespace {

QString hexByte(unsigned char byte)
{
    // Padded to two digits, so 0x07 reads "0x07"; the prefix is added after toUpper and keeps its
    // small x.
    return QStringLiteral("0x") + QString::number(byte, 16).toUpper().rightJustified(2, u'0');
}

QString characterName(char32_t code)
{
    // ASCII is named as a byte, the rest as a code point: 0x1B gives "0x1B", 0x85 gives "U+0085".
    if (code < 0x80)
        return hexByte(static_cast<unsigned char>(code));
    return QStringLiteral("U+") + QString::number(uint(code), 16).toUpper().rightJustified(4, u'0');
}

QString controlName(char32_t code)
{
    QByteArray form;
    appendControlNotation(code, form);
    return QString::fromLatin1(form);
}

PlanFinding finding(qsizetype line, qsizetype column, PlanFinding::Severity severity, int code,
    const char *source, QStringList args = {})
{
    PlanFinding made;
    made.line = line;
    made.column = column;
    made.severity = severity;
    made.code = code;
    // Only the pointer is kept, so source must outlive the finding. The callers pass string
    // literals, which QT_TRANSLATE_NOOP also marks for translation.
    made.source = source;
    made.args = std::move(args);
    return made;
}

constexpr auto Error = PlanFinding::Severity::Error;
constexpr auto Warning = PlanFinding::Severity::Warning;

// line: its bytes without the line feed; a carriage return before the line
// feed is the line's end, not a character of it.
void checkCharacters(QByteArrayView line, qsizetype number, QList<PlanFinding> &findings)
{
    const bool endsInCr = line.endsWith('\r');
    const QByteArrayView text = endsInCr ? line.chopped(1) : line;
    // At most one finding of each sort is made for a line. The first occurrence sets its column
    // and text, and later ones only raise more, so a binary file does not give a finding per byte.
    std::optional<PlanFinding> invalid;
    std::optional<PlanFinding> control;
    for (qsizetype i = 0; i < text.size();) {
        const Utf8Sequence sequence = Utf8Sequence::at(text.sliced(i));
        if (sequence.kind != Utf8Sequence::Kind::Character) {
            if (invalid)
                ++invalid->more;
            else
                invalid = finding(number, i + 1, Error, StrayByte,
                    QT_TRANSLATE_NOOP("PlanLint", "invalid UTF-8: byte %1 at column %2"),
                    {hexByte(static_cast<unsigned char>(text[i])), QString::number(i + 1)});
            // One byte at a time, so that a valid character right after a bad byte is still
            // recognised. Each bad byte counts on its own.
            ++i;
            continue;
        }
        const char32_t code = sequence.code;
        // The tab is let through as ordinary text. Control and invisible characters share one
        // slot, so the first on the line decides the code and a later one of either sort is only
        // counted.
        if (code != '\t' && needsControlNotation(code)) {
            if (control)
                ++control->more;
            else if (code < 0xA0)
                control = finding(number, i + 1, Error, ControlCharacter,
                    QT_TRANSLATE_NOOP(
                        "PlanLint", "control character %1 (%2) at column %3: shown as %2"),
                    {characterName(code), controlName(code), QString::number(i + 1)});
            else
                control = finding(number, i + 1, Error, InvisibleCharacter,
                    QT_TRANSLATE_NOOP("PlanLint",
                        "invisible or bidirectional character %1 (%2) at column %3: shown as %2"),
                    {characterName(code), controlName(code), QString::number(i + 1)});
        }
        // Steps over the whole character; i counts bytes, which is why columns are in bytes too.
        i += sequence.length;
    }
    if (invalid)
        findings.append(*invalid);
    if (control)
        findings.append(*control);
}

void checkLength(QByteArrayView line, qsizetype number, QList<PlanFinding> &findings)
{
    // The reply view counts the carriage return as a byte of its line.
    if (line.size() <= ShortText::MaxLength)
        return;
    // The column is that of the first byte that no longer fits. A line of exactly MaxLength bytes,
    // its CR included, gives no finding.
    findings.append(finding(number, ShortText::MaxLength + 1, Error, LongLine,
        line.endsWith('\r')
            ? QT_TRANSLATE_NOOP("PlanLint",
                "line of %1 bytes with its CR: the reply view keeps %2 bytes a line and shows the "
                "rest as a line of its own")
            : QT_TRANSLATE_NOOP("PlanLint",
                "line of %1 bytes: the reply view keeps %2 bytes a line and shows the rest as a "
                "line of its own"),
        {QString::number(line.size()), QString::number(ShortText::MaxLength)}));
}

// The column (from 1) of the end of each line in lines (ascending): its LF,
// or the CR before it.
QList<qsizetype> endColumns(QByteArrayView content, const QList<qsizetype> &lines)
{
    QList<qsizetype> columns;
    qsizetype number = 1;
    qsizetype start = 0;
    // number and start only move forward, which is why lines must be ascending: the content is
    // then walked just once. Each line asked for must end in a line feed, as those from
    // checkLineEnds do.
    for (const qsizetype line : lines) {
        for (; number < line; ++number)
            start = content.indexOf('\n', start) + 1;
        qsizetype end = content.indexOf('\n', start);
        if (end > start && content[end - 1] == '\r')
            --end;
        columns.append(end - start + 1);
    }
    return columns;
}

void checkLineEnds(QByteArrayView content, QList<PlanFinding> &findings)
{
    const PlanLineEnds::Count ends = PlanLineEnds::count(content);
    switch (PlanLineEnds::kindOf(ends)) {
    case PlanLineEnds::Kind::Lf:
        findings.append(finding(1, endColumns(content, {1}).front(), Error, BareLf,
            QT_TRANSLATE_NOOP("PlanLint",
                "lines end in a bare LF; Finger sends CR LF, and some clients run such lines "
                "together")));
        break;
    case PlanLineEnds::Kind::Mixed: {
        // Each line that differs from the most, so that an editor can go to each.
        const QList<qsizetype> lines = PlanLineEnds::oddLines(content);
        const QList<qsizetype> columns = endColumns(content, lines);
        // Must break a tie as oddLines does, or the text would name the wrong kind of end: with
        // two of each, the lines listed are those with a bare LF.
        const bool bare = ends.crLf >= ends.lf;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            findings.append(finding(lines[i], columns[i], Error, MixedLineEnds,
                bare ? QT_TRANSLATE_NOOP("PlanLint",
                    "mixed line ends: this line ends in a bare LF, %1 lines end in CR LF "
                    "and %2 in a bare LF")
                     : QT_TRANSLATE_NOOP("PlanLint",
                         "mixed line ends: this line ends in CR LF, %1 lines end in CR LF and "
                         "%2 in a bare LF"),
                {QString::number(ends.crLf), QString::number(ends.lf)}));
        }
        break;
    }
    case PlanLineEnds::Kind::None:
    case PlanLineEnds::Kind::CrLf:
        break;
    }
}

const char *refusalReason(const QByteArray &path)
{
    // Looks at the file again after the server's opening has failed, to find words for it. The
    // order counts: lstat reports a link as a link, so it must be told apart before the test for a
    // regular file, and the last text is for what no earlier test explains.
    struct stat info = {};
    if (::lstat(path.constData(), &info) != 0)
        return QT_TRANSLATE_NOOP("PlanLint",
            "the server would not send this file: it cannot be "
            "looked at");
    if (S_ISLNK(info.st_mode))
        return QT_TRANSLATE_NOOP("PlanLint",
            "the server would not send this file: it is a symbolic link, and the server follows "
            "a link only to a regular file of the link's own owner, never to a file of root's");
    if (!S_ISREG(info.st_mode))
        return QT_TRANSLATE_NOOP(
            "PlanLint", "the server would not send this file: it is not a regular file");
    if (info.st_uid == 0)
        return QT_TRANSLATE_NOOP("PlanLint",
            "the server would not send this file: it belongs to root, and a file of root's is "
            "served only under one name, in a directory that root owns");
    return QT_TRANSLATE_NOOP("PlanLint",
        "the server would not send this file: the server "
        "cannot open it");
}

} // namespace

QList<PlanFinding> checkContent(QByteArrayView content)
{
    QList<PlanFinding> findings;
    qsizetype number = 1;
    qsizetype start = 0;
    bool pastLimitNoted = false;
    while (start < content.size()) {
        // A last line without a line feed runs to the end of the content. A line feed at the very
        // end starts no further line, and empty content has no lines at all.
        qsizetype end = content.indexOf('\n', start);
        if (end < 0)
            end = content.size();
        const QByteArrayView line = content.sliced(start, end - start);
        // Noted once, at the first line past the limit; the lines after it are still checked.
        if (number > ReplyView::MaxLines && !pastLimitNoted) {
            findings.append(finding(number, 1, Error, TooManyLines,
                QT_TRANSLATE_NOOP("PlanLint",
                    "more than %1 lines: the reply view holds %1 and empties itself when more "
                    "arrive, with the notice \"Warning: Buffer cleared !!!\""),
                {QString::number(ReplyView::MaxLines)}));
            pastLimitNoted = true;
        }
        checkCharacters(line, number, findings);
        checkLength(line, number, findings);
        start = end + 1;
        ++number;
    }
    checkLineEnds(content, findings);
    // Exactly 65536 bytes is still accepted; one byte more gives the warning.
    if (content.size() > LargePlanBytes)
        findings.append(finding(1, 1, Warning, LargePlan,
            QT_TRANSLATE_NOOP("PlanLint",
                "%1 bytes: many clients show a plan of more than 64 KB "
                "badly"),
            {QString::number(content.size())}));
    std::stable_sort(findings.begin(), findings.end(),
        [](const PlanFinding &a, const PlanFinding &b) { return a.line < b.line; });
    return findings;
}

std::optional<PlanFinding> checkServing(const QString &filePath, const ShortText &serverPath)
{
    const QFileInfo file(filePath);
    // Canonical paths make two spellings of one directory equal, links included. Only the file's
    // directory is resolved, not the file, so a plan that is a link is judged where the link lies.
    // A directory that does not exist gives an empty path and no finding.
    const QString directory = QDir(QFile::decodeName(serverPath.bytes())).canonicalPath();
    if (directory.isEmpty() || file.absoluteDir().canonicalPath() != directory)
        return std::nullopt;
    const QString name = file.fileName();
    const QString suffix = QStringLiteral(".pln");
    // A name without the suffix, or ".pln" alone, leaves planName empty and ends as
    // NotRequestable.
    const QString planName = name.endsWith(suffix) ? name.chopped(suffix.size()) : QString();
    const ShortText path = planName.isEmpty()
        ? ShortText()
        : RequestReader::PlanFilePath(serverPath, ShortText(QFile::encodeName(planName) + "\r\n"));
    // The name must survive the round trip: the request made from it has to lead back to a file of
    // the same name.
    if (path.isEmpty() || QFileInfo(QFile::decodeName(path.bytes())).fileName() != name)
        return finding(1, 1, Error, NotRequestable,
            QT_TRANSLATE_NOOP("PlanLint",
                "no Finger request names this file: the server answers a name with the file of "
                "that name and .pln, in its directory"));
    // Opening the file is the test itself, so the answer cannot drift from the server's rule;
    // refusalReason only words a refusal.
    PlanFile plan;
    if (plan.open(path))
        return std::nullopt;
    return finding(1, 1, Error, NotServed, refusalReason(path.bytes()));
}

PlanFinding notRead(const QString &error)
{
    return finding(
        1, 1, Error, NotRead, QT_TRANSLATE_NOOP("PlanLint", "cannot be read: %1"), {error});
}

QByteArray fixMechanical(QByteArrayView content, QStringList &fixed)
{
    const PlanLineEnds::Count ends = PlanLineEnds::count(content);
    // No bare LF means that the ends are CR LF already or that there are none, so the bytes come
    // back as they are and fixed gets no entry. With three CR LF and two LF, the text speaks of
    // two, since only those change.
    if (ends.lf == 0)
        return content.toByteArray();
    fixed.append(QStringLiteral("%1 line end(s) made CR LF").arg(ends.lf));
    return PlanLineEnds::convert(content, PlanLineEnds::Kind::CrLf);
}

bool isMechanical(const PlanFinding &finding)
{
    return finding.code == BareLf || finding.code == MixedLineEnds;
}

QString codeName(int code)
{
    return QStringLiteral("TLV") + QString::number(code).rightJustified(3, u'0');
}

QString severityName(PlanFinding::Severity severity)
{
    switch (severity) {
    // Error leaves the switch for the return below, which also answers for a value outside the
    // enumeration. Without a default, compilers can warn when a new severity is not handled.
    case PlanFinding::Severity::Error:
        break;
    case PlanFinding::Severity::Warning:
        return QStringLiteral("warning");
    case PlanFinding::Severity::Note:
        return QStringLiteral("note");
    }
    return QStringLiteral("error");
}

QString format(const QString &fileName, const PlanFinding &finding)
{
    return fileName + u':' + QString::number(finding.line) + u':' + QString::number(finding.column)
        + QStringLiteral(": ") + severityName(finding.severity) + QStringLiteral(": ")
        + finding.text() + QStringLiteral(" [") + codeName(finding.code) + u']';
}

QList<QByteArray> jsonObjects(const QString &fileName, const QList<PlanFinding> &findings)
{
    QList<QByteArray> objects;
    for (const PlanFinding &each : findings) {
        const QJsonObject object {
            {QStringLiteral("file"), fileName},
            {QStringLiteral("line"), double(each.line)},
            {QStringLiteral("column"), double(each.column)},
            {QStringLiteral("severity"), severityName(each.severity)},
            {QStringLiteral("code"), codeName(each.code)},
            {QStringLiteral("message"), each.text()},
        };
        // Compact writes each object without line breaks, so a caller can put one on a line or
        // join them with commas.
        objects.append(QJsonDocument(object).toJson(QJsonDocument::Compact));
    }
    return objects;
}

} // namespace PlanLint
