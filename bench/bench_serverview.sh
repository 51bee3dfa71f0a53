#!/usr/bin/env bash
# The server's work with the server window open against without it: the
# window's server (bench_serverview) on a loopback port, loaded by fingerload
# with five clients asking for a 200-byte plan, the two set-ups taking turns
# ROUNDS times (5), each pinned with its load to processors 0 and 1. Reported
# are the medians of the server's processor time per answered request (which
# other work on the machine does not change) and of the answers a second.
# Every answer is checked against the plan's bytes.
#
#     bench/bench_serverview.sh [BUILD_DIR] [SECONDS_PER_RUN] [ROUNDS]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$here/build}" && pwd)"
seconds="${2:-5}"
rounds="${3:-5}"
host="$build/bench/bench_serverview"
load="$build/bench/fingerload"
for tool in "$host" "$load"; do
    [[ -x "$tool" ]] || { echo "missing $tool: build first (cmake --build $build)" >&2; exit 1; }
done
pin=()
command -v taskset >/dev/null && pin=(taskset -c 0,1)

work="$(mktemp -d)"
pid=""
cleanup() {
    [[ -n "$pid" ]] && kill "$pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/plans"
head -c 200 /dev/urandom | base64 -w 0 | head -c 200 > "$work/plans/small.pln"

run() { # MODE PORT: prints the processor time per request and the answers a second
    local mode="$1" port="$2" out cost
    QT_QPA_PLATFORM=offscreen "${pin[@]}" "$host" "$port" "$work/plans" "$mode" $((seconds + 2)) \
        >"$work/host.out" 2>"$work/host.log" &
    pid=$!
    for _ in $(seq 50); do
        grep -q "serving on port" "$work/host.log" 2>/dev/null && break
        sleep 0.1
    done
    out="$("${pin[@]}" "$load" --expect "$work/plans/small.pln" "$port" 5 "$seconds" small || true)"
    wait "$pid"
    pid=""
    echo "$out" >&2
    cat "$work/host.out" >&2
    # A run with faults is shown and counted; the benchmark goes on.
    if grep -Eq "[1-9][0-9]* (incomplete|reset|failed)" <<<"$out"; then
        echo "faults in the $mode run" >&2
        echo x >>"$work/faults"
    fi
    cost="$(sed -E 's/.*, ([0-9.]+) us of processor.*/\1/' "$work/host.out")"
    echo "$cost $(sed -E 's/.*\(([0-9]+) req\/s.*/\1/' <<<"$out" | head -n 1)"
}

median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

port=$((20000 + RANDOM % 20000))
none=()
observer=()
window=()
for round in $(seq "$rounds"); do
    none+=("$(run none $((port + 3 * round)))")
    observer+=("$(run observer $((port + 3 * round + 1)))")
    window+=("$(run window $((port + 3 * round + 2)))")
done
column() { printf '%s\n' "${@:2}" | awk -v c="$1" '{ print $c }'; }
nc="$(column 1 "${none[@]}" | median)"
oc="$(column 1 "${observer[@]}" | median)"
wc="$(column 1 "${window[@]}" | median)"
echo "median of $rounds runs of $seconds s, 5 clients, 200-byte plan:"
echo "                    processor us/request      answers a second"
echo "  no window         $nc ($(column 1 "${none[@]}" | xargs))   $(column 2 "${none[@]}" | median)"
echo "  counting observer $oc ($(column 1 "${observer[@]}" | xargs))   $(column 2 "${observer[@]}" | median)"
echo "  window open       $wc ($(column 1 "${window[@]}" | xargs))   $(column 2 "${window[@]}" | median)"
awk -v n="$nc" -v o="$oc" -v w="$wc" 'BEGIN {
    printf "  processor time against no window: observer %.3f, window %.3f\n", o / n, w / n }'
if [[ -s "$work/faults" ]]; then
    echo "$(wc -l <"$work/faults") runs had faults" >&2
    exit 1
fi
