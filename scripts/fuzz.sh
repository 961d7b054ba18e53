#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan, UBSan) and runs each for a while:
#   bash scripts/fuzz.sh [seconds per target] [targets at once]
# 30 s each by default, half the cores' worth of targets at once. CI runs 20 s; a long run outside
# CI is the same command with more seconds (and, on a shared machine, fewer targets at once).
#
# Each target starts from its committed seeds in fuzz/corpus/<target> with the dictionary
# fuzz/dict/<target>.dict. What it finds goes into build-fuzz/corpus/<target> (libFuzzer writes
# into the first corpus folder it is given), crashes into build-fuzz/artifacts, the output into
# build-fuzz/logs/<target>.log; nothing is written into the tree. Fails when any target fails.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
parallel="${2:-$(( ($(nproc) + 1) / 2 ))}"
cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build build-fuzz -j"$(nproc)"
mkdir -p build-fuzz/artifacts build-fuzz/logs

run() {
    local name="$1" dict=()
    mkdir -p "build-fuzz/corpus/$name"
    [ -f "fuzz/dict/$name.dict" ] && dict=(-dict="fuzz/dict/$name.dict")
    "build-fuzz/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
        -artifact_prefix="build-fuzz/artifacts/$name-" "${dict[@]}" \
        "build-fuzz/corpus/$name" "fuzz/corpus/$name" >"build-fuzz/logs/$name.log" 2>&1
}

# Edges and corpus size as the last status line of the log shows them.
summary() {
    local name="$1" line
    line=$(grep -E '^#[0-9]+.*cov: ' "build-fuzz/logs/$name.log" | tail -n 1 || true)
    printf '%-22s %s\n' "$name" "$(sed -E 's/.*(cov: [0-9]+).*(corp: [0-9]+\/[0-9a-zA-Z]+).*/\1 \2/' <<<"$line")"
}

targets=()
for target in build-fuzz/fuzz_*; do
    [ -x "$target" ] && [ -f "$target" ] && targets+=("$(basename "$target")")
done
echo "fuzzing ${#targets[@]} targets for ${seconds}s each, $parallel at once"

for name in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do
        wait -n || true
    done
    rm -f "build-fuzz/logs/$name.status"
    (if run "$name"; then echo 0; else echo $?; fi >"build-fuzz/logs/$name.status") &
done
wait
failed=()
for name in "${targets[@]}"; do
    if [ "$(cat "build-fuzz/logs/$name.status")" = 0 ]; then
        summary "$name"
    else
        failed+=("$name")
        echo "$name FAILED:"
        tail -n 30 "build-fuzz/logs/$name.log"
    fi
done
if [ "${#failed[@]}" -gt 0 ]; then
    echo "failed: ${failed[*]} (inputs in build-fuzz/artifacts)"
    exit 1
fi
