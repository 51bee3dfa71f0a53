#!/usr/bin/env bash
# Builds Tolvane and runs every test with CTest (no display needed: the window
# tests that need a window manager start their own Xvfb with openbox).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# lintian judges the Debian packages, which are made right after the build
# (debhelper and fakeroot build them); systemd-analyze scores the sample units; the
# window tests also run on a private X desktop with a window manager, and
# natively on a private headless weston. The shared host's test asks the server
# with Debian's finger, in a private network namespace that ip brings up, and the
# plan preview of Debian's finger is compared with the real finger there too.
"$here/scripts/install-deps.sh" lintian xvfb openbox x11-utils weston finger iproute2 systemd \
    debhelper fakeroot clang libclang-rt-14-dev
"$here/scripts/build.sh" "$here/build" -DTOLVANE_WERROR=ON
# The Debian source and binary packages from a clean copy (without their own
# test run); check_package has lintian judge them.
"$here/scripts/debian-package.sh" "$here/build/debian-package" >"$here/build/debian-package.log" 2>&1 \
    || { tail -60 "$here/build/debian-package.log" >&2; exit 1; }
"$here/scripts/check-format.sh"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$here/build" --output-on-failure --timeout 300 -j "$(nproc)"

# The whole suite again under AddressSanitizer and UBSan: any report fails the run.
"$here/scripts/build.sh" "$here/build-asan" -DTOLVANE_WERROR=ON -DTOLVANE_SANITIZE=ON \
    -DTOLVANE_BUILD_BENCH=OFF
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export LSAN_OPTIONS="suppressions=$here/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
ctest --test-dir "$here/build-asan" --output-on-failure --timeout 300 -j "$(nproc)"

# Every fuzz target for a few seconds, from the seeds in fuzz/corpus and what
# earlier runs found: any crash or broken check fails the run.
"$here/scripts/fuzz.sh" 3
