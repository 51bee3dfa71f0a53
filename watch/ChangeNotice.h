#pragma once

#include "watch/NoiseRules.h"
#include "watch/PlanDiff.h"

#include <QString>

// The body of the desktop notification of a changed plan: its first added
// lines (at most MaxLines, noise lines left out), each cut to MaxLineLength
// characters, control characters and stray bytes in the one notation, and
// the markup characters that a notification service may read (& < >)
// escaped, so that the plan's text is shown as it is and never as markup.
namespace ChangeNotice {

constexpr int MaxLines = 3;
constexpr qsizetype MaxLineLength = 200;

QString body(const PlanDiff &diff, const NoiseRules &noise);

} // namespace ChangeNotice
