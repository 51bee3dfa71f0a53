#pragma once

#include <QString>

// Whether a display server answers where the environment says it is. Each
// returns why not, or an empty text when one listens. Qt ends the program with
// an abort (and a core file) when its platform plugin cannot reach its display,
// so the window asks first.

// A Wayland compositor at WAYLAND_DISPLAY (a name in XDG_RUNTIME_DIR, or a
// path); an unset WAYLAND_DISPLAY means "wayland-0", as libwayland reads it,
// when unsetMeansDefault is true.
QString waylandDisplayProblem(bool unsetMeansDefault);

// An X server at DISPLAY: its local socket, or its TCP port for host:N.
QString x11DisplayProblem();
