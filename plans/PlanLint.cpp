/*
 * Checks a plan's bytes for what a client would show badly, and its file for what would keep the
 * server from sending it. checkContent cuts the bytes at line feeds and passes each line to
 * checkCharacters and checkLength, which append to one shared list; findings on line ends and size
 * follow, and the list is then sorted by line. checkServing instead tries the server's own classes
 * on the file, and refusalReason is asked only after they have refused it.
 */
#include "plans/PlanLint.h"

#include "client/ReplyView.h"
#include "plans/PlanLineEnds.h"
#include "platform/ControlNotation.h"
#include "platform/Utf8Sequence.h"
#include "server/PlanFile.h"
#include "server/RequestReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <sys/stat.h>

namespace PlanLint {

namespace {

// The unsigned parameter keeps a byte such as 0xFF from turning negative and printing as a longer
// number.
QString hexByte(unsigned char byte)
{
    return QStringLiteral("0x") + QString::number(byte, 16).toUpper().rightJustified(2, u'0');
}

// 0x1B gives "0x1B", while 0x85 gives "U+0085", because from 0x80 on a code is no longer the same
// as its UTF-8 byte.
QString codeName(char32_t code)
{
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

QString andMore(int more)
{
    return more > 0 ? QStringLiteral(" (and %1 more on this line)").arg(more) : QString();
}

// line: its bytes without the line feed; a carriage return before the line
// feed is the line's end, not a character of it.
void checkCharacters(QByteArrayView line, qsizetype number, QList<PlanFinding> &findings)
{
    const bool endsInCr = line.endsWith('\r');
    const QByteArrayView text = endsInCr ? line.chopped(1) : line;
    QString invalid;
    QString control;
    // Counting starts at -1, so the first find brings it to 0 and writes the message, and later
    // ones only count. Three bad bytes end at 2, which andMore words as "(and 2 more on this
    // line)".
    int moreInvalid = -1;
    int moreControl = -1;
    // Columns count bytes from 1, not characters: a bad byte after a two-byte letter is at column
    // 3.
    for (qsizetype i = 0; i < text.size();) {
        const Utf8Sequence sequence = Utf8Sequence::at(text.sliced(i));
        if (sequence.kind != Utf8Sequence::Kind::Character) {
            if (++moreInvalid == 0)
                invalid = QStringLiteral("invalid UTF-8: byte %1 at column %2")
                              .arg(hexByte(static_cast<unsigned char>(text[i])))
                              .arg(i + 1);
            // Moves on by a single byte, so decoding picks up again at the next one and a valid
            // character there is not lost.
            ++i;
            continue;
        }
        const char32_t code = sequence.code;
        // The increment stands last, so only characters that need notation are counted.
        if (code != '\t' && needsControlNotation(code) && ++moreControl == 0) {
            const QString kind = code < 0xA0
                ? QStringLiteral("control character")
                : QStringLiteral("invisible or bidirectional character");
            // The call with three strings fills both places of %3 at once and leaves %4 for the
            // column.
            control = QStringLiteral("%1 %2 (%3) at column %4: shown as %3")
                          .arg(kind, codeName(code), controlName(code))
                          .arg(i + 1);
        }
        i += sequence.length;
    }
    if (!invalid.isEmpty())
        findings.append({number, false, invalid + andMore(moreInvalid)});
    if (!control.isEmpty())
        findings.append({number, false, control + andMore(moreControl)});
}

// A line of exactly MaxLength bytes, its carriage return included, gives no finding.
void checkLength(QByteArrayView line, qsizetype number, QList<PlanFinding> &findings)
{
    // The reply view counts the carriage return as a byte of its line.
    if (line.size() <= ShortText::MaxLength)
        return;
    findings.append({number, false,
        QStringLiteral("line of %1 bytes%2: the reply view keeps %3 bytes a line and shows "
                       "the rest as a line of its own")
            .arg(line.size())
            .arg(line.endsWith('\r') ? QStringLiteral(" with its CR") : QString())
            .arg(ShortText::MaxLength)});
}

void checkLineEnds(QByteArrayView content, QList<PlanFinding> &findings)
{
    const PlanLineEnds::Count ends = PlanLineEnds::count(content);
    switch (PlanLineEnds::kindOf(ends)) {
    case PlanLineEnds::Kind::Lf:
        findings.append({1, false,
            QStringLiteral("lines end in a bare LF; Finger sends CR LF, and some clients run "
                           "such lines together")});
        break;
    case PlanLineEnds::Kind::Mixed:
        // Mixed ends mean that some line differs from the first, so firstDiffering is a real line
        // number here, not 0.
        findings.append({ends.firstDiffering, false,
            QStringLiteral("mixed line ends: %1 lines end in CR LF, %2 in a bare LF")
                .arg(ends.crLf)
                .arg(ends.lf)});
        break;
    case PlanLineEnds::Kind::None:
    case PlanLineEnds::Kind::CrLf:
        break;
    }
}

QString refusalReason(const QByteArray &path)
{
    // Looks at the name itself, not at a link's target. This only words a refusal already made, so
    // the tests run from the most telling cause to a general one.
    struct stat info = {};
    if (::lstat(path.constData(), &info) != 0)
        return QStringLiteral("it cannot be looked at");
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("it is a symbolic link, and the server follows a link only to a "
                              "regular file of the link's own owner, never to a file of root's");
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("it is not a regular file");
    if (info.st_uid == 0)
        return QStringLiteral("it belongs to root, and a file of root's is served only under one "
                              "name, in a directory that root owns");
    return QStringLiteral("the server cannot open it");
}

} // namespace

QList<PlanFinding> checkContent(QByteArrayView content)
{
    QList<PlanFinding> findings;
    qsizetype number = 1;
    qsizetype start = 0;
    bool pastLimitNoted = false;
    // A final line feed starts no further line: "a\nb\n" and "a\nb" both have two, and empty
    // content has none.
    while (start < content.size()) {
        qsizetype end = content.indexOf('\n', start);
        const bool terminated = end >= 0;
        if (!terminated)
            end = content.size();
        const QByteArrayView line = content.sliced(start, end - start);
        // Noted once, on the first line past the limit, however many follow.
        if (number > ReplyView::MaxLines && !pastLimitNoted) {
            findings.append({number, false,
                QStringLiteral("more than %1 lines: the reply view holds %1 and empties itself "
                               "when more arrive, with the notice \"Warning: Buffer cleared !!!\"")
                    .arg(ReplyView::MaxLines)});
            pastLimitNoted = true;
        }
        checkCharacters(line, number, findings);
        checkLength(line, number, findings);
        // Without a final line feed, end is the content's size, so start passes it and the loop
        // stops.
        start = end + 1;
        ++number;
    }
    checkLineEnds(content, findings);
    if (content.size() > LargePlanBytes)
        findings.append({1, true,
            QStringLiteral("%1 bytes: many clients show a plan of more than 64 KB badly")
                .arg(content.size())});
    std::stable_sort(findings.begin(), findings.end(),
        [](const PlanFinding &a, const PlanFinding &b) { return a.line < b.line; });
    return findings;
}

std::optional<PlanFinding> checkServing(const QString &filePath, const ShortText &serverPath)
{
    const QFileInfo file(filePath);
    // Both directories are compared with their links resolved. canonicalPath is empty for a
    // missing directory, so that is ruled out first, or two missing ones would match. The file's
    // own link stays unresolved: what counts is where the name sits.
    const QString directory = QDir(QFile::decodeName(serverPath.bytes())).canonicalPath();
    if (directory.isEmpty() || file.absoluteDir().canonicalPath() != directory)
        return std::nullopt;
    const QString name = file.fileName();
    const QString suffix = QStringLiteral(".pln");
    // A name without the suffix, or the suffix alone, leaves planName empty and so ends as a file
    // no request names.
    const QString planName = name.endsWith(suffix) ? name.chopped(suffix.size()) : QString();
    const ShortText path = planName.isEmpty()
        ? ShortText()
        : RequestReader::PlanFilePath(serverPath, ShortText(QFile::encodeName(planName) + "\r\n"));
    // Only the last part is compared, as serverPath may spell the directory differently from
    // filePath.
    if (path.isEmpty() || QFileInfo(QFile::decodeName(path.bytes())).fileName() != name)
        return PlanFinding {1, false,
            QStringLiteral("no Finger request names this file: the server answers a name with "
                           "the file of that name and .pln, in its directory")};
    PlanFile plan;
    if (plan.open(path))
        return std::nullopt;
    return PlanFinding {1, false,
        QStringLiteral("the server would not send this file: ") + refusalReason(path.bytes())};
}

QString format(const QString &fileName, const PlanFinding &finding)
{
    return fileName + u':' + QString::number(finding.line) + QStringLiteral(": ")
        + (finding.warning ? QStringLiteral("warning: ") : QString()) + finding.text;
}

} // namespace PlanLint
