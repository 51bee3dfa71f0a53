#pragma once

#include <QFont>

// The font the options dialog edits and the reply area takes, for the run of
// the window.
QFont &TextFont();
