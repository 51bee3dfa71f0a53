#!/usr/bin/env bash
# Builds Tolvane and runs every test with CTest (no display needed).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh" "$here/build" -DTOLVANE_WERROR=ON
"$here/scripts/check-format.sh"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$here/build" --output-on-failure --timeout 300 -j "$(nproc)"
