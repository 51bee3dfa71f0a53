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
# (Without a display the program itself says what to use instead.)
# The program never makes a settings file itself, and without one Setup has
# nowhere to save: a first start writes one with the defaults, and says so.
if [ "$gui" = 1 ] && ! "$here/build/tolvane" --settings-file >/dev/null 2>&1; then
    echo "No settings file found: writing one with the defaults, so that Setup changes are kept." >&2
    "$here/build/tolvane" --init >&2 || true
fi
exec "$here/build/tolvane" "$@"
