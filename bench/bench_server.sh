#!/usr/bin/env bash
# Finger server benchmark: tolvane --serve on a high loopback port, loaded by
# bench/fingerload, against its bare counterpart in the same run:
#   - bench/epollserver: a bare single-threaded epoll server in C that keeps
#     every rule of ours (five slots and the busy answer, a log line before
#     each answer, the plan read per request while it is sent, backlog 16, the
#     listen queue drained on each report, the lingering close after an
#     answer), in 2000-byte pieces or 64 KB pieces; and the same server
#     answering from memory without a log (the ceiling);
#   - bench/forkserver: a daemon started per connection (fork + exec of sh and
#     cat), as inetd would run one;
#   - socat forking per connection with cat writing the plan into the socket.
#
#     bench/bench_server.sh [BUILD_DIR] [SECONDS_PER_RUN] [ROUNDS]
#
# TOLVANE_BENCH_STAGES picks the stages ("1 2 3" by default) and
# TOLVANE_BENCH_CROWDS the client counts of Stage 2's busy runs ("50 500"; empty:
# none).
#
# As root it runs in a network namespace of its own, so that the kernel's TCP
# counters (resets sent for data that reached a closed socket,
# TcpExtTCPAbortOnData) are the run's alone. Stage 1 uses every processor of
# the machine. Stage 2 holds each server and its load generator together to
# two processors (TOLVANE_BENCH_CPUS, "2,3" by default) and runs ours and
# the bare server in turn, ROUNDS times (3), reporting medians and ratios:
# 200 B and 1 MB plans at five clients, and the answers at 50 and 500
# clients with resets and p99.9. Stage 3 counts the system calls per request
# with strace over a fixed number of requests. Every answer is checked
# against the plan file's bytes: anything but the whole plan or the whole
# busy line, a reset or a failed connection is counted and fails the run.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$here/build}" && pwd)"
seconds="${2:-5}"
rounds="${3:-3}"
if [[ -z "${TOLVANE_BENCH_INSIDE:-}" ]]; then
    # socat is a reference, strace counts the system calls, taskset pins, nstat
    # reads the TCP counters.
    "$here/scripts/install-deps.sh" socat strace util-linux iproute2
    if [[ $(id -u) -eq 0 ]]; then
        TOLVANE_BENCH_INSIDE=1 exec unshare --net -- "$0" "$build" "$seconds" "$rounds"
    fi
    echo "not root: no network namespace of its own, so the reset counts include" \
        "whatever else this machine does" >&2
else
    ip link set lo up
fi
tolvane="$build/tolvane"
load="$build/bench/fingerload"
fork="$build/bench/forkserver"
bare="$build/bench/epollserver"
for tool in "$tolvane" "$load" "$fork" "$bare"; do
    [[ -x "$tool" ]] || { echo "missing $tool: build first (cmake --build $build)" >&2; exit 1; }
done

work="$(mktemp -d)"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/plans"
head -c 200 /dev/urandom | base64 -w 0 | head -c 200 > "$work/plans/small.pln"
head -c 1048576 /dev/urandom > "$work/plans/big.pln"
for _ in $(seq 64); do cat "$work/plans/big.pln"; done > "$work/plans/huge.pln"

port=$((20000 + RANDOM % 20000))
refport=$((port + 1))
faults=0

# fingerload with every answer checked against PLAN; a run with faults is
# shown and counted, and the benchmark goes on.
run_load() { # PORT CONCURRENCY PLAN [fingerload prefix...]
    local p="$1" c="$2" plan="$3"
    shift 3
    local out
    if ! out=$("$@" "$load" --expect "$work/plans/$plan.pln" "$p" "$c" "$seconds" "$plan"); then
        faults=$((faults + 1))
        out="$out   <-- FAULTY ANSWERS"
    fi
    echo "$out"
}
rate() { sed -n 's/.*(\([0-9]*\) req\/s.*/\1/p'; }
answered() { sed -n 's/.*: \([0-9]*\) answered.*/\1/p'; }
# Processor time (user + system, all threads) a process has used, in clock ticks.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# Microseconds of processor time per answered request: TICKS_BEFORE TICKS_AFTER LINE
cpu_per_request() {
    awk -v a="$1" -v b="$2" -v n="$(echo "$3" | answered)" -v hz="$(getconf CLK_TCK)" \
        'BEGIN { printf "%.1f", (b - a) * 1e6 / hz / n }'
}
p99() { sed -n 's/.* p99 \([0-9.]*\).*/\1/p'; }
p999() { sed -n 's/.*p99\.9 \([0-9.]*\).*/\1/p'; }
busy() { sed -n 's/.* \([0-9]*\) busy.*/\1/p'; }
client_resets() { sed -n 's/.* \([0-9]*\) reset.*/\1/p'; }
# Resets the kernel sent for data that reached a closed socket, so far.
aborts() { nstat -az TcpExtTCPAbortOnData 2>/dev/null | awk '/TcpExtTCPAbortOnData/ { print $2 }'; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

start_tolvane() { # [launcher prefix...]
    cat > "$work/tolvane.ini" <<INI
[parameters]
serverpath=$work/plans
serverport=$port
serveridle=30
INI
    (cd "$work" && XDG_CONFIG_HOME="$work" XDG_CONFIG_DIRS="$work" exec "$@" "$tolvane" --serve \
        2>> "$work/serve.err") &
    serve=$!
    pids+=("$serve")
    for _ in $(seq 50); do
        grep -q "Serving Finger" "$work/serve.err" 2>/dev/null && return 0
        sleep 0.1
    done
    cat "$work/serve.err" >&2
    exit 1
}
stop_tolvane() {
    kill "$serve" 2>/dev/null || true
    wait "$serve" 2>/dev/null || true
    : > "$work/serve.err"
}
start_ref() { # COMMAND...
    "$@" &
    ref=$!
    pids+=("$ref")
    sleep 0.5
}
stop_ref() {
    kill "$ref" 2>/dev/null || true
    wait "$ref" 2>/dev/null || true
}
# socat forks per connection; nofork: the shell, then cat, write straight into
# the socket.
socat_cat() { # PLAN -> the command line
    socat_args=(socat "TCP-LISTEN:$refport,bind=127.0.0.1,reuseaddr,fork,backlog=128"
        "SYSTEM:read line; exec cat $work/plans/$1.pln,nofork")
}

stages=" ${TOLVANE_BENCH_STAGES:-1 2 3} "
crowds="${TOLVANE_BENCH_CROWDS-50 500}"
wants() { [[ "$stages" == *" $1 "* ]]; }

if wants 1; then
echo "== Stage 1: every processor ($(nproc)), $seconds s per run"
start_tolvane
echo "-- tolvane --serve (port $port)"
for plan in small big; do
    for c in 1 5 50; do
        printf '%-6s plan: ' "$plan"
        run_load "$port" "$c" "$plan"
    done
done
printf 'huge (64 MB) plan, one client: '
run_load "$port" 1 huge
echo "-- tolvane --serve peak memory: $(grep VmHWM /proc/$serve/status | tr -s ' \t' ' ')"
echo "   log lines written: $(wc -l < "$work/plans/tolvane.log")"
stop_tolvane
echo "-- daemon started per connection (fork + exec sh + cat)"
for plan in small big huge; do
    start_ref "$fork" "$refport" "$work/plans/$plan.pln"
    printf '%-6s plan: ' "$plan"
    run_load "$refport" $([ "$plan" = small ] && echo 5 || echo 1) "$plan"
    stop_ref
done
fi

if ! wants 2; then
    :
elif ! command -v taskset >/dev/null || [ "$(nproc)" -lt 2 ]; then
    echo "taskset or a second processor missing: Stage 2 left out"
else

cpus="${TOLVANE_BENCH_CPUS:-2,3}"
pin=(taskset -c "$cpus")
echo
echo "== Stage 2: each server with its load on processors $cpus of $(nproc), $seconds s per run," \
    "ours and the bare server in turn, median of $rounds rounds"
declare -A rates cpu p999s resets busies
# A run of fingerload against the server PID listening on PORT, pinned: its
# rate, the processor time per answer, p99.9, and for busy answers the resets
# the server's side sent per busy answer.
measure() { # KEY PID PORT CONCURRENCY PLAN
    local key="$1" pid="$2" p="$3" c="$4" plan="$5" before after aborts_before line
    before=$(ticks "$pid")
    aborts_before=$(aborts)
    line=$(run_load "$p" "$c" "$plan" "${pin[@]}")
    after=$(ticks "$pid")
    printf '%-34s %s\n' "$key:" "$line"
    rates[$key]+="$(echo "$line" | rate) "
    cpu[$key]+="$(cpu_per_request "$before" "$after" "$line") "
    p999s[$key]+="$(echo "$line" | p999) "
    resets[$key]+="$(( $(aborts) - aborts_before ))/$(echo "$line" | client_resets) "
    busies[$key]+="$(echo "$line" | busy) "
}
start_bare() { # PLAN PIECE [memory]
    start_ref "${pin[@]}" "$bare" "$refport" "$work/plans/$1.pln" "$work/bare.log" "$2" ${3:+"$3"}
}
for round in $(seq "$rounds"); do
    echo "-- round $round"
    start_tolvane "${pin[@]}"
    measure "tolvane 200 B 5" "$serve" "$port" 5 small
    measure "tolvane 1 MB 5" "$serve" "$port" 5 big
    for c in $crowds; do measure "tolvane 200 B $c" "$serve" "$port" "$c" small; done
    stop_tolvane
    start_bare small 2000
    measure "bare 200 B 5" "$ref" "$refport" 5 small
    for c in $crowds; do measure "bare 200 B $c" "$ref" "$refport" "$c" small; done
    stop_ref
    start_bare small 2000 memory
    measure "ceiling 200 B 5" "$ref" "$refport" 5 small
    stop_ref
    start_bare big 65536
    measure "bare 1 MB 5, 64 KB pieces" "$ref" "$refport" 5 big
    stop_ref
    start_bare big 2000
    measure "bare 1 MB 5, 2000-byte pieces" "$ref" "$refport" 5 big
    stop_ref
done
med() { printf '%s\n' $1 | median; }
m() { med "${rates[$1]}"; }
echo "-- medians (the machine is shared: other work ran beside these runs)"
echo "200 B, 5 clients: tolvane $(m "tolvane 200 B 5") req/s, bare $(m "bare 200 B 5") req/s:" \
    "$(ratio "$(m "tolvane 200 B 5")" "$(m "bare 200 B 5")")x (goal 0.9);" \
    "ceiling without file work $(m "ceiling 200 B 5") req/s"
echo "200 B, 5 clients: processor time per request $(med "${cpu["tolvane 200 B 5"]}") us," \
    "bare $(med "${cpu["bare 200 B 5"]}") us"
echo "1 MB, 5 clients: tolvane $(m "tolvane 1 MB 5") plans/s, bare in 64 KB pieces" \
    "$(m "bare 1 MB 5, 64 KB pieces") plans/s:" \
    "$(ratio "$(m "tolvane 1 MB 5")" "$(m "bare 1 MB 5, 64 KB pieces")")x (goal 0.8);" \
    "bare in 2000-byte pieces $(m "bare 1 MB 5, 2000-byte pieces") plans/s"
for c in $crowds; do
    for who in tolvane bare; do
        key="$who 200 B $c"
        echo "$c clients, $who: $(m "$key") plans/s, busy answers per run ${busies[$key]}," \
            "resets sent by the server/seen by clients per run ${resets[$key]}," \
            "p99.9 of every answer $(med "${p999s[$key]}") ms"
    done
    echo "$c clients: p99.9 tolvane/bare" \
        "$(ratio "$(med "${p999s["tolvane 200 B $c"]}")" "$(med "${p999s["bare 200 B $c"]}")")x" \
        "$([ "$c" = 500 ] && echo "(goal at most 3)")"
done
fi

if wants 3; then
echo
echo "== Stage 3: system calls per request (strace -c -f over a fixed number of requests)"
count=3000
# Attaches to PID and all its threads, runs $count requests of the 200 B plan at
# five clients, and prints the calls per request of those made 0.1 times or more.
syscalls() { # PID PORT NAME
    local pid="$1" p="$2" name="$3" file="$work/strace.$1"
    strace -c -f -p "$pid" -o "$file" 2> /dev/null &
    local tracer=$!
    sleep 1
    "$load" --expect "$work/plans/small.pln" --count "$count" "$p" 5 120 small > /dev/null \
        || faults=$((faults + 1))
    sleep 0.5
    kill -INT "$tracer"
    wait "$tracer" 2>/dev/null || true
    # Columns: % time, seconds, usecs/call, calls, [errors], name.
    local total
    total=$(awk '$NF == "total" { print $4 }' "$file")
    echo "$name: $(awk -v t="$total" -v c="$count" 'BEGIN { printf "%.1f", t / c }')" \
        "system calls per request ($total for $count requests)"
    awk -v c="$count" '$1 ~ /^[0-9.]+$/ && $NF != "total" && $4 >= c / 10 {
        printf "    %-16s %5.2f\n", $NF, $4 / c }' "$file"
}
if command -v strace >/dev/null; then
    start_tolvane
    syscalls "$serve" "$port" "tolvane --serve"
    stop_tolvane
    start_ref "$bare" "$refport" "$work/plans/small.pln" "$work/bare.log"
    syscalls "$ref" "$refport" "bare epoll server"
    stop_ref
else
    echo "strace missing: Stage 3 left out"
fi
fi

if [ "$faults" -gt 0 ]; then
    echo "$faults runs had incomplete, reset or failed answers"
    exit 1
fi
