#!/usr/bin/env bash
# Takes the screenshots in docs/ from the program as a new user sees it on a
# real X desktop (Xvfb with the openbox window manager, frames included): the
# main window after a query to a local `tolvane --serve`, the Setup dialog
# and the about box.
# Usage: scripts/desktop-screenshots.sh [BUILD_DIR] [OUT_DIR]   (build, docs)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$here/build}" && pwd)"
out="$(mkdir -p "${2:-$here/docs}" && cd "${2:-$here/docs}" && pwd)"

if [ -z "${TOLVANE_ON_DESKTOP:-}" ]; then
    "$here/scripts/install-deps.sh" xvfb openbox x11-utils xdotool imagemagick
    exec env TOLVANE_ON_DESKTOP=1 "$here/tests/run-on-desktop.sh" "$0" "$build" "$out"
fi

# From here on the desktop runs: DISPLAY is set.
work="$(mktemp -d)"
serve=""
trap '[ -n "$serve" ] && kill "$serve" 2>/dev/null; rm -rf "$work"' EXIT
export HOME="$work/ann" XDG_CONFIG_HOME="$work/ann/.config" XDG_DATA_HOME="$work/ann/.local/share"
plans="$HOME/plans"
mkdir -p "$plans" "$XDG_CONFIG_HOME/tolvane"
port=0
for _ in $(seq 50); do
    candidate=$(shuf -i 20000-60000 -n 1)
    if ! ss -ltn 2>/dev/null | grep -q ":$candidate "; then
        port=$candidate
        break
    fi
done
[ "$port" -ne 0 ] || { echo "no free port found" >&2; exit 1; }
cat >"$XDG_CONFIG_HOME/tolvane/tolvane.ini" <<EOF
[parameters]
ServerPath=$plans
fingerserver=0
serverport=$port
timeout=5
[pointers]
host0=localhost
user0=ann
EOF
printf 'Login: ann\t\t\t\tName: Ann Example\r\nDirectory: /home/ann\t\tShell: /bin/bash\r\nNo mail.\r\nPlan:\r\n  Tea at four. Bold: \033[1mgate\033[0m  bell: \a  NUL: \0  DEL: \177\r\n' \
    >"$plans/ann.pln"
cd "$HOME"
"$build/tolvane" --serve 2>"$work/serve.log" &
serve=$!

window() { # the id of the visible window named $1, waiting up to 5 s
    local id=""
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 || true)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.05
    done
    echo "no window \"$1\"" >&2
    return 1
}
shoot() { # window name, file: the window with its frame, cut from the screen
    local id x y w h l r t b
    id=$(window "$1")
    sleep 0.5
    x=$(xwininfo -id "$id" | awk '/Absolute upper-left X/ {print $4}')
    y=$(xwininfo -id "$id" | awk '/Absolute upper-left Y/ {print $4}')
    w=$(xwininfo -id "$id" | awk '/Width:/ {print $2}')
    h=$(xwininfo -id "$id" | awk '/Height:/ {print $2}')
    read -r l r t b < <(xprop -id "$id" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
    import -window root "$work/screen.png"
    convert "$work/screen.png" -crop "$((w + l + r))x$((h + t + b))+$((x - l))+$((y - t))" \
        +repage "$out/$2"
    echo "$out/$2"
}

sleep 0.5
"$build/tolvane" "finger://127.0.0.1:$port/ann" 2>"$work/window.log" &
program=$!
main="Tolvane v. 1.2  1996"
window "$main" >/dev/null
sleep 1
shoot "$main" screenshot-main.png
xdotool key alt+o
shoot "Setup" screenshot-setup.png
xdotool key Escape
sleep 0.5
xdotool key alt+a
shoot "About tolvane" screenshot-about.png
xdotool key Return
sleep 0.3
xdotool key alt+x
for _ in $(seq 50); do
    kill -0 "$program" 2>/dev/null || exit 0
    sleep 0.1
done
kill "$program"
