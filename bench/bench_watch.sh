#!/usr/bin/env bash
# The watch list's goals, against plan servers on loopback addresses of
# their own (watch_servers.py):
#   1. a round of tolvane --changes over 1000 plans on 8 hosts, 3 of them
#      silent, against its longest fetch (the time-out, 2 s here);
#   2. --changes when a plan alternates between two 1 MB replies with no
#      line in common;
#   3. the window's own Finger server while Watched Plans shows that change;
#   4. Check Now over the 1000 plans in the window against --changes.
# Usage: bench/bench_watch.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$(mktemp -d)"
port=7979
big_port=7980
cleanup() { kill "$server" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
export QT_QPA_PLATFORM=offscreen
python3 "$here/watch_servers.py" "$port" 5 3 "$big_port" >"$work/servers.log" 2>&1 &
server=$!
for _ in $(seq 50); do grep -q ready "$work/servers.log" 2>/dev/null && break; sleep 0.1; done
tolvane="$build/tolvane"
timed() { /usr/bin/time -f "%e s wall, %U s user, %S s system" "$@"; }

echo "== 1. a round over 1000 plans on 8 hosts, 3 silent (--timeout 2)"
list="$work/list.txt"
for i in $(seq 0 999); do echo "user$i@127.0.0.$((2 + i % 8)):$port"; done >"$list"
"$tolvane" --import-watched "$list" 2>&1 | tail -1
"$tolvane" --changes --timeout 2 >/dev/null 2>&1 || true  # the first versions
# (status 2: the silent hosts' plans failed, as they should)
timed "$tolvane" --changes --timeout 2 2>&1 >/dev/null | grep -v '^user' | tail -1 || true

echo "== 4. Check Now over the same list in the window"
"$build/bench/bench_watchwindow" round 2>&1 | tail -1

echo "== 2. two alternating 1 MB replies with no line in common"
rm -rf "$XDG_DATA_HOME"
"$tolvane" --watch "big@127.0.0.1:$big_port" 2>&1 | tail -1
timed "$tolvane" --changes 2>&1 >"$work/diff.txt" | tail -1 || true
head -1 "$work/diff.txt"
echo "$(grep -c '^-' "$work/diff.txt") lines removed, $(grep -c '^+' "$work/diff.txt") added (with the header lines)"

echo "== 2b. the diff's worst case within its bound"
"$build/bench/bench_watchwindow" bound 2>&1 | tail -1

echo "== 3. the window's Finger server while Watched Plans shows that change"
"$tolvane" --changes >/dev/null 2>&1  # a change not seen yet
mkdir -p "$work/plans"
printf 'plan\n' >"$work/plans/defaults.pln"
"$build/bench/bench_watchwindow" diff "$work/plans" 2>&1 | tail -2
