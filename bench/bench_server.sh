#!/usr/bin/env bash
# Finger server benchmark: tolvane --serve on a high loopback port against a
# daemon started per connection (forkserver: fork + exec of sh and cat, as
# inetd would run one), with bench/fingerload as the load.
#
#     bench/bench_server.sh [BUILD_DIR] [SECONDS_PER_RUN]
#
# Prints requests per second and latency at concurrency 1, 5 and 50 for a
# 200-byte and a 1 MB plan, the rates of cat into a socket, and the server's
# peak resident memory (VmHWM).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$here/build}" && pwd)"
seconds="${2:-5}"
tolvane="$build/tolvane"
load="$build/bench/fingerload"
fork="$build/bench/forkserver"
for tool in "$tolvane" "$load" "$fork"; do
    [[ -x "$tool" ]] || { echo "missing $tool: build first (cmake --build $build)" >&2; exit 1; }
done

work="$(mktemp -d)"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/plans"
head -c 200 /dev/urandom | base64 -w 0 | head -c 200 > "$work/plans/small.pln"
head -c 1048576 /dev/urandom > "$work/plans/big.pln"
for _ in $(seq 64); do cat "$work/plans/big.pln"; done > "$work/plans/huge.pln"

port=$((20000 + RANDOM % 20000))
forkport=$((port + 1))
cat > "$work/tolvane.ini" <<INI
[parameters]
serverpath=$work/plans
serverport=$port
serveridle=30
INI

(cd "$work" && XDG_CONFIG_HOME="$work" XDG_CONFIG_DIRS="$work" exec "$tolvane" --serve \
    2> "$work/serve.err") &
serve=$!
pids+=("$serve")
"$fork" "$forkport" "$work/plans/small.pln" &
pids+=("$!")
sleep 1
grep -q "Serving Finger" "$work/serve.err" || { cat "$work/serve.err" >&2; exit 1; }

echo "== tolvane --serve (port $port), $seconds s per run"
for plan in small big; do
    for c in 1 5 50; do
        printf '%-6s plan: ' "$plan"
        "$load" "$port" "$c" "$seconds" "$plan"
    done
done
printf 'huge (64 MB) plan, one client: '
"$load" "$port" 1 "$seconds" huge

echo "== daemon started per connection (fork + exec sh + cat)"
printf 'small  plan: '
"$load" "$forkport" 5 "$seconds" small
kill "${pids[1]}"; wait "${pids[1]}" 2>/dev/null || true
"$fork" "$forkport" "$work/plans/big.pln" &
pids[1]=$!
sleep 0.5
printf 'big    plan (cat into the socket, per connection): '
"$load" "$forkport" 1 "$seconds" big
kill "${pids[1]}"; wait "${pids[1]}" 2>/dev/null || true
"$fork" "$forkport" "$work/plans/huge.pln" &
pids[1]=$!
sleep 0.5
printf 'huge (64 MB) plan (cat into the socket): '
"$load" "$forkport" 1 "$seconds" huge

echo "== tolvane --serve peak memory: $(grep VmHWM /proc/$serve/status | tr -s ' \t' ' ')"
echo "   log lines written: $(wc -l < "$work/plans/tolvane.log")"

# The same comparison with both servers held to the same two processors (the
# size of the machines the program is planned for), the load on the others:
# a daemon forked per connection can no longer spread over every processor.
rate() { sed -n 's/.*(\([0-9]*\) req\/s.*/\1/p'; }
if command -v taskset >/dev/null && [ "$(nproc)" -ge 4 ]; then
    kill "${pids[1]}" "$serve" 2>/dev/null || true
    wait "${pids[1]}" "$serve" 2>/dev/null || true
    last=$(($(nproc) - 1))
    (cd "$work" && XDG_CONFIG_HOME="$work" XDG_CONFIG_DIRS="$work" exec taskset -c 0,1 \
        "$tolvane" --serve 2>> "$work/serve.err") &
    pids[0]=$!
    taskset -c 0,1 "$fork" "$forkport" "$work/plans/small.pln" &
    pids[1]=$!
    sleep 1
    echo "== both servers on processors 0 and 1, load on 2-$last, 200-byte plan, 5 clients"
    printf 'tolvane --serve:     '
    ours=$(taskset -c "2-$last" "$load" "$port" 5 "$seconds" small)
    echo "$ours"
    printf 'fork per connection: '
    theirs=$(taskset -c "2-$last" "$load" "$forkport" 5 "$seconds" small)
    echo "$theirs"
    ours=$(echo "$ours" | rate)
    theirs=$(echo "$theirs" | rate)
    echo "   tolvane --serve answers $(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.1f", a / b }') times as many requests per second"
fi
