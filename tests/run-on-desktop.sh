#!/usr/bin/env bash
# Runs a test program on a private X desktop: Xvfb on a display number it
# chooses itself (so runs side by side never meet), with the openbox window
# manager, and the program on Qt's xcb platform. Everything started here is
# stopped again. Exits 77 (skipped) when Xvfb or openbox is not installed.
# Usage: run-on-desktop.sh PROGRAM [ARGS...]
set -euo pipefail
for tool in Xvfb openbox; do
    if ! command -v "$tool" >/dev/null; then
        echo "$tool is not installed; skipping" >&2
        exit 77
    fi
done

work="$(mktemp -d)"
xvfb="" wm=""
stop() {
    [ -n "$wm" ] && kill "$wm" 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap stop EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 200); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.05
done
if [ ! -s "$work/display" ]; then
    echo "Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi
export DISPLAY=":$(head -n 1 "$work/display")"
export QT_QPA_PLATFORM=xcb
# libxkbcommon-x11 hands strndup the atom names of X replies, which are not
# zero-terminated; strndup stops at its bound, but AddressSanitizer's strict
# string checks report it. Everything else stays as the caller asked.
if [ -n "${ASAN_OPTIONS:-}" ]; then
    export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"
fi
# openbox keeps its own state away from the user's.
XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" openbox --sm-disable \
    >"$work/openbox.log" 2>&1 &
wm=$!
# The window manager announces itself on the root window once it manages windows.
if command -v xprop >/dev/null; then
    for _ in $(seq 200); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.05
    done
else
    sleep 1
fi
"$@"
