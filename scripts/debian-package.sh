#!/usr/bin/env bash
# Builds the Debian source and binary packages from a clean copy of the tree
# (the files git knows, as they are now in the working tree), as a Debian
# builder would with dpkg-buildpackage, into OUT (default build-deb/):
#   scripts/debian-package.sh [OUT]
# The tests are left out (DEB_BUILD_OPTIONS=nocheck): the test command has run
# them on the same sources already. lintian then judges OUT/*.changes
# (resources/check-package.sh).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$(realpath -m "${1:-$here/build-deb}")"
version="$(cd "$here" && dpkg-parsechangelog -S Version)"
rm -rf "$out"
mkdir -p "$out"
source="$out/tolvane-$version"
mkdir "$source"
(cd "$here" && git ls-files -z --cached --others --exclude-standard \
    | while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done \
    | xargs -0 cp --parents -P -t "$source")
export DEB_BUILD_OPTIONS="nocheck parallel=${TOLVANE_PACKAGE_JOBS:-$(nproc)}"
(cd "$source" && dpkg-buildpackage -us -uc)
