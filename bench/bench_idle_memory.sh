#!/usr/bin/env bash
# Resident memory of an idle tolvane --serve (nothing asked yet), for one or
# more build folders side by side (to compare a change with main), each
# started RUNS times: VmRSS, VmHWM and RssAnon from /proc/PID/status, the Qt
# libraries it maps, and, for the last start, the mappings that hold the most.
#
#     bench/bench_idle_memory.sh [RUNS] BUILD_DIR...
#
# No root needed: the server serves a directory of its own on a port above 1023.
set -euo pipefail
runs="${1:-3}"
shift
[[ $# -gt 0 ]] || set -- "$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build"
work="$(mktemp -d)"
trap 'kill "${serve:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/plans" "$work/home"
echo "A plan." >"$work/plans/joe.pln"
port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
printf '[parameters]\nserverpath=%s\nserverport=%s\n' "$work/plans" "$port" >"$work/tolvane.ini"

for build in "$@"; do
    tolvane="$(cd "$build" && pwd)/tolvane"
    [[ -x "$tolvane" ]] || { echo "missing $tolvane: build first" >&2; exit 1; }
    echo "== $tolvane"
    for ((run = 1; run <= runs; run++)); do
        (cd "$work" && HOME="$work/home" XDG_CONFIG_HOME="$work" XDG_CONFIG_DIRS="$work" \
            exec "$tolvane" --serve >"$work/messages" 2>&1) &
        serve=$!
        for _ in $(seq 100); do
            grep -q "Serving Finger" "$work/messages" 2>/dev/null && break
            sleep 0.05
        done
        sleep 0.5
        awk '/^VmRSS|^VmHWM|^RssAnon/ {printf "%s %s kB  ", $1, $2}' "/proc/$serve/status"
        echo "Qt: $(grep -o 'libQt6[A-Za-z]*' "/proc/$serve/maps" | sort -u | tr '\n' ' ')"
        if ((run == runs)); then
            awk '/^[0-9a-f]+-[0-9a-f]+ / {name = $6 ? $6 : "[anonymous]"} /^Rss:/ {rss[name] += $2}
                 END {for (n in rss) printf "    %6d kB  %s\n", rss[n], n}' "/proc/$serve/smaps" \
                | sort -rn | head -12
        fi
        kill "$serve"
        wait "$serve" 2>/dev/null || true
    done
done
