#!/usr/bin/env bash
# Runs a test program natively on Wayland: a private headless weston (its own
# XDG_RUNTIME_DIR and socket name, so runs side by side never meet), and the
# program on Qt's wayland platform without any X display. Everything started
# here is stopped again. Exits 77 (skipped) when weston, its headless backend
# or Qt's Wayland plugin is missing, or when weston does not come up.
# Usage: run-on-weston.sh PROGRAM [ARGS...]
set -euo pipefail
if ! command -v weston >/dev/null; then
    echo "weston is not installed; skipping" >&2
    exit 77
fi
plugins="$(qtpaths6 --plugin-dir 2>/dev/null || qtpaths --plugin-dir 2>/dev/null || true)"
if [ -n "$plugins" ] && ! ls "$plugins"/platforms/libqwayland-*.so >/dev/null 2>&1; then
    echo "Qt's Wayland plugin is not installed (qt6-wayland); skipping" >&2
    exit 77
fi

work="$(mktemp -d)"
chmod 700 "$work"
weston_pid=""
stop() {
    [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap stop EXIT

export XDG_RUNTIME_DIR="$work"
socket="tolvane-test-$$"
XDG_CONFIG_HOME="$work/config" weston --backend=headless-backend.so --no-config \
    --socket="$socket" --idle-time=0 --width=1280 --height=1024 >"$work/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 200); do
    [ -S "$work/$socket" ] && break
    kill -0 "$weston_pid" 2>/dev/null || break
    sleep 0.05
done
if [ ! -S "$work/$socket" ]; then
    echo "weston did not start; skipping:" >&2
    cat "$work/weston.log" >&2
    exit 77
fi
unset DISPLAY
export WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland
# Headless weston has no seat (no keyboard, no pointer); Qt's Wayland input
# method context (weston offers text-input) looks up the seat on every key and
# crashes without one. The keys of the tests come from Qt Test, not a seat, so
# no input method is needed: a named one keeps Qt from choosing that context.
export QT_IM_MODULE=none
# Mesa and libwayland keep no frame pointers: under AddressSanitizer the stacks
# of their allocations are unwound the slow way, so that a leak of theirs that
# tests/lsan.supp names is known by its library.
if [ -n "${ASAN_OPTIONS:-}" ]; then
    export ASAN_OPTIONS="$ASAN_OPTIONS:fast_unwind_on_malloc=0"
fi
"$@"
