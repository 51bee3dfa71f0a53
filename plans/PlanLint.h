#pragma once

#include "platform/ShortText.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One thing about a plan that a client would show otherwise than its writer
// meant, or that keeps the server from sending it at all.
struct PlanFinding
{
    enum class Severity { Error, Warning, Note };

    qsizetype line = 1; // from 1; a finding about the whole file is on line 1
    qsizetype column = 1; // from 1, in bytes of the line
    Severity severity = Severity::Error;
    int code = 0; // its kind, the number of "TLVnnn"
    // The English text with %1... for args, translated by the window
    // (context "PlanLint"); more > 0 adds "(and N more on this line)".
    const char *source = "";
    QStringList args;
    int more = 0;

    // In English, for the terminal and for JSON.
    QString text() const;
    // In the language of the program's translator.
    QString translatedText() const;
};

// The checks of a plan, for the editor's marks and tolvane --lint-plan alike.
namespace PlanLint {

inline constexpr qsizetype LargePlanBytes = 64 * 1024;
// What the lint and the editor read of a file at most: a plan of more is
// reported as "larger than ...; not read", never taken into memory.
inline constexpr qsizetype MaxReadBytes = 4 * 1024 * 1024;

// The kinds of finding. The numbers are stable: editors, scripts and the
// manual page name them (TLV001 ...).
enum Code {
    StrayByte = 1,
    ControlCharacter = 2,
    InvisibleCharacter = 3,
    LongLine = 4,
    TooManyLines = 5,
    BareLf = 6,
    MixedLineEnds = 7,
    LargePlan = 8,
    NotRequestable = 9,
    NotServed = 10,
    NotRead = 11,
};

// What the bytes of a plan give a client: invalid UTF-8, control characters
// other than the tab, bare or mixed line feeds, lines longer than the reply
// view keeps, more lines than it holds, and a size over 64 KB. In line order.
// The whole of the plan's checks on bytes alone: nothing is read or written.
QList<PlanFinding> checkContent(QByteArrayView content);

// Whether the server would refuse the file at filePath when a client asks for
// it. Judged only when the file sits in serverPath (otherwise no finding):
// whether any request names it, and then the server's own rule on links,
// owners and file types.
std::optional<PlanFinding> checkServing(const QString &filePath, const ShortText &serverPath);

// The finding for a file that cannot be read (error: why).
PlanFinding notRead(const QString &error);

// The fix of what is mechanical: bare and mixed line ends made CR LF. fixed
// gets one text per kind of change made (nothing when there was none).
QByteArray fixMechanical(QByteArrayView content, QStringList &fixed);
bool isMechanical(const PlanFinding &finding);

QString codeName(int code); // "TLV007"
QString severityName(PlanFinding::Severity severity); // "error", "warning", "note"

// "FILE:LINE:COLUMN: error: text [TLV001]", the form editors and CI read.
QString format(const QString &fileName, const PlanFinding &finding);

// One file's findings as JSON objects {file, line, column, severity, code,
// message}, for a list that the caller writes.
QList<QByteArray> jsonObjects(const QString &fileName, const QList<PlanFinding> &findings);

} // namespace PlanLint
