#pragma once

class QWidget;

// Keeps a window within its screen's available area (the screen less the
// desktop's panels), frame included, so that no button of it is out of
// reach. A window laid out by a layout is made smaller, down to what the
// layout needs; where the layout needs more than the area, or the window has
// a fixed size larger than it, its controls go into a scroll area of the size
// the area leaves. Call it before the window is shown and centred.
void FitOnScreen(QWidget *window);
