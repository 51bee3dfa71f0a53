#!/usr/bin/env bash
# Runs lintian on the Debian package that "cpack -G DEB" made in the build
# folder and fails on any error or warning. Skipped (77) when lintian is
# missing, when no package was made, or when the package is older than the
# program or its window part (cpack was not run since the last build).
# Usage: check-package.sh BUILD_DIR VERSION
set -euo pipefail

build="$1"
version="$2"
if ! command -v lintian >/dev/null; then
    echo "lintian is not installed; skipping" >&2
    exit 77
fi
shopt -s nullglob
packages=("$build"/tolvane_"$version"_*.deb)
if [ ${#packages[@]} -eq 0 ]; then
    echo "no package in $build (cpack -G DEB makes one); skipping" >&2
    exit 77
fi
status=0
for package in "${packages[@]}"; do
    if [ "$build/tolvane" -nt "$package" ] || [ "$build/tolvane-window" -nt "$package" ]; then
        echo "$package is older than the program; run cpack -G DEB again; skipping" >&2
        exit 77
    fi
    # Informational and pedantic notes are shown, but only errors and warnings fail.
    if ! report="$(lintian --info --display-info --pedantic --fail-on error,warning "$package")"; then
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
