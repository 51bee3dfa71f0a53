#!/usr/bin/env bash
# Builds Tolvane and starts it; arguments are passed on (./run.sh ann@example.org).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh" "$here/build"

gui=1
for arg in "$@"; do
    case "$arg" in --query|--serve|--init|--settings-file|--help|-h|--version) gui=0 ;; esac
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
# The program never makes a settings file itself, and without one Setup has
# nowhere to save: a first start writes one with the defaults, and says so.
if [ "$gui" = 1 ] && ! "$here/build/tolvane" --settings-file >/dev/null 2>&1; then
    echo "No settings file found: writing one with the defaults, so that Setup changes are kept." >&2
    "$here/build/tolvane" --init >&2 || true
fi
exec "$here/build/tolvane" "$@"
