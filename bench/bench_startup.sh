#!/usr/bin/env bash
# Start-up benchmark: the whole-process time of one query from the terminal,
# tolvane --query against finger, and the resident memory of an idle server,
# tolvane --serve against inetd waiting to start fingerd. Both clients ask
# the same inetd fingerd on 127.0.0.1:79, in interleaved runs pinned to two
# processors (TOLVANE_BENCH_CPUS, "2,3" by default), medians; beside them
# bench/qtcorestart, a program that does nothing but load QtCore and make its
# application object, the floor of any program on Qt. Then where the query's
# time goes: the dynamic loader's statistics and the system calls it makes.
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
    command -v strace >/dev/null || missing+=(strace)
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

# No rate limit: inetd would stop the service after 256 queries a minute.
echo "finger stream tcp nowait.100000 nobody /usr/sbin/in.fingerd in.fingerd" > "$work/inetd.conf"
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
cpus="${TOLVANE_BENCH_CPUS:-2,3}"
echo "== One query of root@127.0.0.1 (inetd fingerd), whole process: $runs interleaved runs" \
    "on processors $cpus of $(nproc), medians (the machine is shared)"
cd "$work"
HOME="$work/home" taskset -c "$cpus" python3 - "$runs" "finger root@127.0.0.1" \
    "$tolvane --query root@127.0.0.1" "$build/bench/qtcorestart" <<'PY'
import os, shutil, statistics, sys, time
runs = int(sys.argv[1])
commands = [c.split() for c in sys.argv[2:]]
commands = [[shutil.which(c[0]) or c[0]] + c[1:] for c in commands]
times = [[] for _ in commands]
quiet = os.open(os.devnull, os.O_WRONLY)
for run in range(runs + 20):
    for i, command in enumerate(commands):
        begun = time.perf_counter_ns()
        pid = os.posix_spawn(command[0], command, os.environ,
                             file_actions=[(os.POSIX_SPAWN_DUP2, quiet, 1)])
        os.waitpid(pid, 0)
        if run >= 20:  # the first runs warm the caches
            times[i].append((time.perf_counter_ns() - begun) / 1e6)
base = statistics.median(times[0])
for text, t in zip(sys.argv[2:], times):
    m = statistics.median(t)
    print(f"{m:6.2f} ms median, p10 {statistics.quantiles(t, n=10)[0]:5.2f} ms:"
          f" {m / base:4.2f}x finger  {text}")
PY

echo
echo "== Where tolvane --query spends its start"
HOME="$work/home" LD_DEBUG=statistics "$tolvane" --query root@127.0.0.1 2>&1 >/dev/null \
    | grep -E "total startup time|time needed for relocation|final number of relocations:" \
    | sed 's/^ *[0-9]*: *//' | sort -u
echo "system calls of the whole process (strace -c -f):"
HOME="$work/home" strace -c -f "$tolvane" --query root@127.0.0.1 2>&1 >/dev/null \
    | awk '$NF == "total" { print "    " $4 " calls, " $5 " failed" }'
echo "threads started: $(HOME="$work/home" strace -f -e trace=clone,clone3 "$tolvane" \
    --query root@127.0.0.1 2>&1 >/dev/null | grep -c 'clone' || true)"
