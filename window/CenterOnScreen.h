#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Places the window in the middle of its screen, measured on its outer size
// (frame and caption bar included); a window larger than the screen gets a
// negative position. A window manager adds the frame only once the window is
// shown, so until then the frame of another window of the program stands in
// for it, and the window is placed again when its own frame turns out to
// differ.
void CenterOnScreen(QWidget *window);

// The position of the outer window: (screen - outer) / 2 on each axis,
// truncated toward zero.
QPoint centredPosition(const QRect &screen, const QSize &outer);

// The frame around a top-level window's client area: its own once the window
// manager has added it, else that of another visible window of the program
// that has one, else none.
QMargins estimatedFrameMargins(const QWidget *window);
