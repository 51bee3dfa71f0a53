#!/usr/bin/env bash
# The self-check against a server that sends without end (a loopback peer
# that writes 64 KB blocks to every connection as fast as it can, whatever the
# request): the check's wall-clock time, its exit status and its largest
# resident set, from GNU time. The check keeps 64 KB of each answer and ends
# a probe after 4 MB, so neither grows with the server's speed. The check
# runs under a 200 MB address-space limit, so that a fault could not take the
# machine's memory.
#
#     bench/bench_selfcheck.sh [BUILD_DIR] [TIMEOUT_SECONDS]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$here/build}" && pwd)"
timeout="${2:-2}"
tolvane="$build/tolvane"
[[ -x "$tolvane" ]] || { echo "missing $tolvane: build first" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "needs GNU time (/usr/bin/time)" >&2; exit 1; }

work="$(mktemp -d)"
pid=""
cleanup() {
    [[ -n "$pid" ]] && kill "$pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

python3 -u - >"$work/port" <<'PEER' &
import socket, threading
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(64)
print(server.getsockname()[1])
def flood(peer):
    try:
        while True:
            peer.sendall(b"x" * 65536)
    except OSError:
        pass
while True:
    peer, _ = server.accept()
    threading.Thread(target=flood, args=(peer,), daemon=True).start()
PEER
pid=$!
for _ in $(seq 50); do [[ -s "$work/port" ]] && break; sleep 0.1; done
port="$(cat "$work/port")"

set +e
( ulimit -v 204800; /usr/bin/time -f '%e s, %M KB' -o "$work/time" \
    "$tolvane" --self-check "joe@127.0.0.1:$port" --timeout "$timeout" >"$work/out" 2>&1 )
status=$?
set -e
echo "exit status $status, $(tail -n 1 "$work/time") (largest resident set), time-out $timeout s"
grep -E '^(FAIL|WARN)' "$work/out" | cut -c1-100
