#pragma once

// Installs the window's message boxes as the program's message and
// confirmation sinks: plain text, no icon, centred on the screen.
void installMessageBoxSinks();
