#pragma once

// Whether the window can hope to find a display. Without DISPLAY,
// WAYLAND_DISPLAY, QT_QPA_PLATFORM or Qt's own -platform option, Qt would end
// the program with an abort (and a core file) while loading its platform plugin.
bool displayMayBeFound(int argc, char **argv);

// What the user is told then, on standard error.
void reportNoDisplay();
