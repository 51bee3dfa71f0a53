#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The change between two versions of a plan as a unified diff: "@@ -a,b +c,d @@"
// hunks with three lines of context, " " before a kept line, "-" before a
// removed one and "+" before an added one, each line ended by LF. Lines are
// compared as bytes without their line end, so a plan that only changed from
// CR LF to LF, or lost its last line end, has not changed; the bytes of the
// lines are kept as they are (invalid UTF-8 and control characters included:
// whoever shows the diff shows them as it shows a reply). Empty when nothing
// changed.
QByteArray UnifiedPlanDiff(QByteArrayView before, QByteArrayView after);

// True when the two versions hold the same lines by the rule above.
bool SamePlanLines(QByteArrayView before, QByteArrayView after);
