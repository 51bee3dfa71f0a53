#pragma once

// Installs the program's own accessibility interfaces where Qt's say the
// wrong thing to a screen reader: a top-level window that is a plain widget
// (the main window) is a frame named by its title, as a dialog is, where Qt
// takes it for a client area ("filler"); and a combo box is named by its
// accessible name or label, with its text as its value, where Qt names it by
// its current text; and a named frame drawn around controls is a group.
// Call it once, before the first window is made.
void installWindowAccessibility();
