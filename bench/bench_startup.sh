#!/usr/bin/env bash
# Start-up benchmark: the whole-process time of one query from the terminal,
# tolvane --query against finger, and the resident memory of an idle server,
# tolvane --serve against inetd waiting to start fingerd. Both clients ask
# the same inetd fingerd on 127.0.0.1:79, measured by hyperfine.
#
#     bench/bench_startup.sh [BUILD_DIR] [RUNS]
#
# Runs as root in a network namespace of its own, so that port 79 there is
# free whatever this machine serves; installs finger, fingerd, openbsd-inetd
# and hyperfine when they are missing.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$here/build}" && pwd)"
runs="${2:-200}"
tolvane="$build/tolvane"
[[ -x "$tolvane" ]] || { echo "missing $tolvane: build first (cmake --build $build)" >&2; exit 1; }
[[ $(id -u) -eq 0 ]] || { echo "needs root: a network namespace and port 79" >&2; exit 1; }

if [[ -z "${TOLVANE_BENCH_INSIDE:-}" ]]; then
    missing=()
    command -v finger >/dev/null || missing+=(finger)
    [[ -x /usr/sbin/in.fingerd ]] || missing+=(fingerd)
    [[ -x /usr/sbin/inetd ]] || missing+=(openbsd-inetd)
    command -v hyperfine >/dev/null || missing+=(hyperfine)
    if [[ ${#missing[@]} -gt 0 ]]; then
        apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=600 \
            "${missing[@]}" >/dev/null
    fi
    TOLVANE_BENCH_INSIDE=1 exec unshare --net -- "$0" "$build" "$runs"
fi

ip link set lo up
work="$(mktemp -d)"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# Resident memory now and at its peak, in kB, from /proc.
memory() { awk '/^VmRSS|^VmHWM/ {printf "%s %s kB  ", $1, $2}' "/proc/$1/status"; echo; }
window_libraries() { grep -cE 'libQt6(Gui|Widgets)' "/proc/$1/maps" || true; }
wait_for_port() {
    for _ in $(seq 100); do
        (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0
        sleep 0.05
    done
    echo "nothing listens on port $1" >&2
    exit 1
}

echo "finger stream tcp nowait nobody /usr/sbin/in.fingerd in.fingerd" > "$work/inetd.conf"
/usr/sbin/inetd -i "$work/inetd.conf" &
pids+=($!)
inetd=$!
wait_for_port 79

mkdir -p "$work/plans" "$work/home"
cat > "$work/tolvane.ini" <<INI
[parameters]
serverpath=$work/plans
serverport=7979
INI
(cd "$work" && HOME="$work/home" exec "$tolvane" --serve 2>/dev/null) &
pids+=($!)
serve=$!
wait_for_port 7979
sleep 1

echo "== Idle server: resident memory"
printf '%-32s' "tolvane --serve"; memory "$serve"
printf '%-32s' "inetd (fingerd per request)"; memory "$inetd"
echo "QtGui/QtWidgets mappings of tolvane --serve: $(window_libraries "$serve")"

# A listener that never answers keeps one query running long enough to look at.
python3 - 7980 <<'PY' &
import socket, sys, time
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", int(sys.argv[1]))); s.listen(1); c, _ = s.accept(); time.sleep(30)
PY
pids+=($!)
wait_for_port 7980
(cd "$work" && HOME="$work/home" exec "$tolvane" --query "finger://127.0.0.1:7980/root" \
    --timeout 10 >/dev/null 2>&1) &
query=$!
pids+=($query)
sleep 0.5
echo "QtGui/QtWidgets mappings of a running tolvane --query: $(window_libraries "$query")"
kill "$query" 2>/dev/null || true

echo
echo "== One query of root@127.0.0.1 (inetd fingerd), whole process"
cd "$work"
HOME="$work/home" hyperfine -N --warmup 20 --runs "$runs" --export-markdown "$work/query.md" \
    "finger root@127.0.0.1" "$tolvane --query root@127.0.0.1" >/dev/null
cat "$work/query.md"
