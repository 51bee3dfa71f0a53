#!/usr/bin/env bash
# Runs lintian on the Debian packages that scripts/debian-package.sh made in
# OUT (the .changes: the source and the binary package) and fails on any
# error or warning; the package's version must be the program's. Skipped (77)
# when lintian is missing or no package was made.
# Usage: check-package.sh OUT VERSION
set -euo pipefail

out="$1"
version="$2"
if ! command -v lintian >/dev/null; then
    echo "lintian is not installed; skipping" >&2
    exit 77
fi
shopt -s nullglob
changes=("$out"/tolvane_*.changes)
if [ ${#changes[@]} -eq 0 ]; then
    echo "no package in $out (scripts/debian-package.sh makes one); skipping" >&2
    exit 77
fi
status=0
for file in "${changes[@]}"; do
    case "$file" in
    "$out/tolvane_${version}_"*) ;;
    *)
        echo "$file: the package's version (debian/changelog) is not the program's ($version)" >&2
        status=1
        ;;
    esac
    # Informational and pedantic notes are shown, but only errors and warnings fail.
    if ! report="$(lintian --info --display-info --pedantic --fail-on error,warning "$file")"; then
        status=1
    fi
    printf '%s\n' "$report"
    # The override of the quoted "recieving" must hold for every program that carries it.
    if grep -E '^[EWIPX]: tolvane: spelling-error-in-binary recieving' <<<"$report"; then
        echo "the lintian override of \"recieving\" misses a program" >&2
        status=1
    fi
done
exit "$status"
