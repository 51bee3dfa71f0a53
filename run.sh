#!/usr/bin/env bash
# Builds Tolvane and starts it; arguments are passed on (./run.sh ann@example.org).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh" "$here/build"

gui=1
for arg in "$@"; do
    case "$arg" in --query|--serve|--help|-h|--version) gui=0 ;; esac
done
if [ "$gui" = 1 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] \
    && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    cat >&2 <<'MSG'
No display found (neither DISPLAY nor WAYLAND_DISPLAY is set), so the window cannot open.
Alternatives:
  xvfb-run ./run.sh                     the window on a virtual display (apt-get install xvfb)
  ./run.sh --query user@host            the Finger client in the terminal
  ./run.sh --serve                      the Finger server without a window
MSG
    exit 1
fi
exec "$here/build/tolvane" "$@"
