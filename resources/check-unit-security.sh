#!/usr/bin/env bash
# Scores every sample service unit with systemd-analyze security (offline, as
# a file): each must be at 1.3 or less. A unit that binds port 79 by itself
# must grant CAP_NET_BIND_SERVICE as an ambient capability, which the score
# counts at 0.1 and nothing else can replace; it may reach 1.4. The watch
# list's user unit is not scored: it runs as its user in that user's own
# manager, which the offline score cannot judge (it takes any unit for a
# system service run as root). Skipped (77) without systemd-analyze.
#   check-unit-security.sh DIRECTORY
set -euo pipefail
dir="$1"
command -v systemd-analyze >/dev/null || { echo "no systemd-analyze" >&2; exit 77; }
status=0
for unit in "$dir"/*.service; do
    case "$(basename "$unit")" in
    tolvane-watch.service) echo "tolvane-watch.service: a user unit, not scored"; continue ;;
    esac
    output="$(cd "$dir" && systemd-analyze security --offline=yes --no-pager "./$(basename "$unit")" 2>&1)" || {
        echo "$output" >&2
        echo "$(basename "$unit"): systemd-analyze failed" >&2
        status=1
        continue
    }
    score="$(printf '%s\n' "$output" | sed -n 's/.*Overall exposure level for .*: \([0-9.]*\).*/\1/p')"
    limit=1.3
    grep -q '^AmbientCapabilities=CAP_NET_BIND_SERVICE$' "$unit" && limit=1.4
    if [ -z "$score" ] || awk -v s="$score" -v l="$limit" 'BEGIN { exit !(s > l) }'; then
        printf '%s\n' "$output" | grep -E '^✗' >&2 || true
        echo "$(basename "$unit"): exposure ${score:-unknown}, more than $limit" >&2
        status=1
    else
        echo "$(basename "$unit"): exposure $score (at most $limit)"
    fi
done
exit $status
