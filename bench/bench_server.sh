#!/usr/bin/env bash
# Finger server benchmark: tolvane --serve on a high loopback port, loaded by
# bench/fingerload, against three references:
#   - bench/epollserver: the ceiling, a bare single-threaded epoll server that
#     answers from memory and logs nothing; and the same server doing the file
#     work of a Finger server (a log line appended and the plan read from its
#     file for each request);
#   - bench/forkserver: a daemon started per connection (fork + exec of sh and
#     cat), as inetd would run one;
#   - socat forking per connection with cat writing the plan into the socket.
#
#     bench/bench_server.sh [BUILD_DIR] [SECONDS_PER_RUN] [ROUNDS]
#
# Part 1 uses every processor of the machine. Part 2 holds each server and its
# load generator together to processors 0 and 1 and runs the servers in turn,
# ROUNDS times (3), reporting the median: the 200-byte plan at five clients
# against the ceiling and the forked daemon, the 1 MB plan against socat, and
# the answers at 50 and 500 clients. Part 3 counts the system calls per request
# with strace over a fixed number of requests. Every answer is checked against
# the plan file's bytes: anything but the whole plan or the whole busy line,
# a reset or a failed connection is counted and fails the run.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# socat is a reference, strace counts the system calls, taskset pins.
"$here/scripts/install-deps.sh" socat strace util-linux
build="$(cd "${1:-$here/build}" && pwd)"
seconds="${2:-5}"
rounds="${3:-3}"
tolvane="$build/tolvane"
load="$build/bench/fingerload"
fork="$build/bench/forkserver"
ceiling="$build/bench/epollserver"
for tool in "$tolvane" "$load" "$fork" "$ceiling"; do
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
p99() { sed -n 's/.*p99 \([0-9.]*\).*/\1/p'; }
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

echo "== Part 1: every processor ($(nproc)), $seconds s per run"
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

if ! command -v taskset >/dev/null || [ "$(nproc)" -lt 2 ]; then
    echo "taskset or a second processor missing: Part 2 left out"
    exit $((faults > 0))
fi

pin=(taskset -c 0,1)
echo
echo "== Part 2: each server with its load on processors 0 and 1, $seconds s per run," \
    "median of $rounds rounds"
ours=() ceil=() ceilfiles=() forked=() big=() socats=() p99s=() ourcpu=() ceilcpu=()
for round in $(seq "$rounds"); do
    echo "-- round $round"
    start_tolvane "${pin[@]}"
    printf 'tolvane --serve,     200 B, 5 clients: '
    before=$(ticks "$serve")
    line=$(run_load "$port" 5 small "${pin[@]}"); echo "$line"
    ours+=("$(echo "$line" | rate)"); p99s+=("$(echo "$line" | p99)")
    ourcpu+=("$(cpu_per_request "$before" "$(ticks "$serve")" "$line")")
    printf 'tolvane --serve,     1 MB,  1 client:  '
    line=$(run_load "$port" 1 big "${pin[@]}"); echo "$line"
    big+=("$(echo "$line" | rate)")
    stop_tolvane
    start_ref "${pin[@]}" "$ceiling" "$refport" "$work/plans/small.pln"
    printf 'bare epoll server,   200 B, 5 clients: '
    before=$(ticks "$ref")
    line=$(run_load "$refport" 5 small "${pin[@]}"); echo "$line"
    ceil+=("$(echo "$line" | rate)")
    ceilcpu+=("$(cpu_per_request "$before" "$(ticks "$ref")" "$line")")
    stop_ref
    start_ref "${pin[@]}" "$ceiling" "$refport" "$work/plans/small.pln" "$work/plans/bare.log"
    printf 'bare epoll + files,  200 B, 5 clients: '
    line=$(run_load "$refport" 5 small "${pin[@]}"); echo "$line"
    ceilfiles+=("$(echo "$line" | rate)")
    stop_ref
    start_ref "${pin[@]}" "$fork" "$refport" "$work/plans/small.pln"
    printf 'fork per connection, 200 B, 5 clients: '
    line=$(run_load "$refport" 5 small "${pin[@]}"); echo "$line"
    forked+=("$(echo "$line" | rate)")
    stop_ref
    if command -v socat >/dev/null; then
        socat_cat big
        start_ref "${pin[@]}" "${socat_args[@]}"
        printf 'socat + cat,         1 MB,  1 client:  '
        line=$(run_load "$refport" 1 big "${pin[@]}"); echo "$line"
        socats+=("$(echo "$line" | rate)")
        stop_ref
    fi
done
m_ours=$(printf '%s\n' "${ours[@]}" | median)
m_ceil=$(printf '%s\n' "${ceil[@]}" | median)
m_ceilfiles=$(printf '%s\n' "${ceilfiles[@]}" | median)
m_fork=$(printf '%s\n' "${forked[@]}" | median)
m_big=$(printf '%s\n' "${big[@]}" | median)
m_p99=$(printf '%s\n' "${p99s[@]}" | median)
echo "-- medians"
echo "200 B, 5 clients: tolvane --serve $m_ours req/s, bare epoll server $m_ceil req/s:" \
    "$(ratio "$m_ours" "$m_ceil") of the ceiling (goal 0.9); p99 $m_p99 ms (goal under 1 ms)"
echo "200 B, 5 clients: the bare epoll server with a log line and the plan read per request" \
    "$m_ceilfiles req/s: $(ratio "$m_ceilfiles" "$m_ceil") of the ceiling;" \
    "tolvane --serve $(ratio "$m_ours" "$m_ceilfiles") of it"
m_ourcpu=$(printf '%s\n' "${ourcpu[@]}" | median)
m_ceilcpu=$(printf '%s\n' "${ceilcpu[@]}" | median)
echo "200 B, 5 clients: processor time per request $m_ourcpu us against $m_ceilcpu us for the" \
    "bare epoll server ($(ratio "$m_ceilcpu" "$m_ourcpu") of its efficiency)"
echo "200 B, 5 clients: $(ratio "$m_ours" "$m_fork") times the daemon forked per connection" \
    "($m_fork req/s)"
if [ "${#socats[@]}" -gt 0 ]; then
    m_socat=$(printf '%s\n' "${socats[@]}" | median)
    echo "1 MB, 1 client: tolvane --serve $m_big req/s, socat + cat $m_socat req/s:" \
        "$(ratio "$m_big" "$m_socat") times (goal 1.5)"
fi

echo "-- past five clients (tolvane --serve on processors 0 and 1, load on all)"
start_tolvane "${pin[@]}"
for c in 50 500; do
    printf '200 B, %3d clients: ' "$c"
    run_load "$port" "$c" small
done

echo
echo "== Part 3: system calls per request (strace -c -f over a fixed number of requests)"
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
    syscalls "$serve" "$port" "tolvane --serve"
    stop_tolvane
    start_ref "$ceiling" "$refport" "$work/plans/small.pln"
    syscalls "$ref" "$refport" "bare epoll server"
    stop_ref
else
    echo "strace missing: Part 3 left out"
fi

if [ "$faults" -gt 0 ]; then
    echo "$faults runs had incomplete, reset or failed answers"
    exit 1
fi
