#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>

// The change between two versions of a plan as unified diff hunks:
// "@@ -a,b +c,d @@" with three lines of context, " " before a kept line, "-"
// before a removed one and "+" before an added one, each line ended by LF.
// Lines are compared as bytes without their line end, so a plan that only
// changed from CR LF to LF, or lost its last line end, has not changed; the
// bytes of the lines are kept as they are (invalid UTF-8 and control
// characters included: whoever shows the diff shows them as it shows a
// reply).
//
// The work is bounded whatever a server sends: the lines both versions start
// and end with are set aside first, and when what is left is larger than
// MaxDiffWork (its old lines times its new lines) it is not searched for lines
// in common but given as replaced: every line of it removed, then every new
// one added. That is still a diff that turns the old text into the new one.
struct PlanDiff
{
    static constexpr qint64 MaxDiffWork = 16'000'000;

    QByteArray hunks; // empty when nothing changed
    bool replaced = false; // beyond MaxDiffWork, as above
    qsizetype removedLines = 0;
    qsizetype addedLines = 0;
};

PlanDiff DiffPlanVersions(QByteArrayView before, QByteArrayView after);

// The hunks of DiffPlanVersions alone.
QByteArray UnifiedPlanDiff(QByteArrayView before, QByteArrayView after);

// The two header lines of a unified diff, as diff -u writes them:
// "--- NAME<TAB>time" and "+++ NAME<TAB>time" (ISO 8601 with the offset from
// UTC), so that patch and the tools that colour diffs take what follows.
QByteArray UnifiedDiffHeader(
    QByteArrayView name, const QDateTime &beforeTime, const QDateTime &afterTime);

// The lines of a version by the rule above: views into text, without their
// line ends (LF, or CR LF).
QList<QByteArrayView> PlanLines(QByteArrayView text);

// True when the two versions hold the same lines by the rule above.
bool SamePlanLines(QByteArrayView before, QByteArrayView after);
