#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time:
#   scripts/fuzz.sh [seconds per target] [target...]   (default 60 s, all targets)
# New inputs that find new paths go to build-fuzz/corpus/<target>/, never into
# the seeds in fuzz/corpus/. A crash stops the run and leaves its input in
# build-fuzz/crashes/<target>/.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
shift || true
build="${TOLVANE_FUZZ_BUILD:-$here/build-fuzz}"
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(settings splituserhost fingeraddress showreply sockerror request
    plandiff watchstore planlint probereport)

CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DTOLVANE_FUZZ=ON \
    -DTOLVANE_SANITIZE=OFF -DTOLVANE_BUILD_TESTS=OFF -DTOLVANE_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target tolvane_fuzzers --parallel

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
for target in "${targets[@]}"; do
    corpus="$build/corpus/$target"
    crashes="$build/crashes/$target"
    mkdir -p "$corpus" "$crashes"
    echo "== fuzz_$target: ${seconds}s"
    log="$build/fuzz_$target.log"
    status=0
    "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$crashes/" \
        "$corpus" "$here/fuzz/corpus/$target" >"$log" 2>&1 || status=$?
    grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)|^Done' "$log" || true
    if [ "$status" -ne 0 ]; then
        grep -E -A30 'ERROR|check failed' "$log" | head -60 >&2 || true
        echo "fuzz_$target failed (status $status); input in $crashes, log in $log" >&2
        exit 1
    fi
done
