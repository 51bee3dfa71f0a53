#!/usr/bin/env bash
# Builds Tolvane and starts it; arguments are passed on (./run.sh ann@example.org).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# Standard output is the program's alone (./run.sh --query ann@example.org | less):
# what the install and the build say goes to standard error.
"$here/scripts/install-deps.sh" >&2
"$here/scripts/build.sh" "$here/build" >&2

# Every mode is chosen by an option ("--serve", "--watched", ...); without one
# the window starts (a "user@host" to query, or Qt's own "-platform ..." options).
gui=1
for arg in "$@"; do
    case "$arg" in --*|-h|-4|-6) gui=0 ;; esac
done
# (Without a display the program itself says what to use instead.)
# The program never makes a settings file itself, and without one Setup has
# nowhere to save: a first start of the window writes one with the defaults,
# and says so.
if [ "$gui" = 1 ] && ! "$here/build/tolvane" --settings-file >/dev/null 2>&1; then
    echo "No settings file found: writing one with the defaults, so that Setup changes are kept." >&2
    "$here/build/tolvane" --init >&2 || true
fi
exec "$here/build/tolvane" "$@"
