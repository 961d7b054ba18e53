#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan, UBSan) and runs each for a short while:
# `bash scripts/fuzz.sh [seconds per target]` (30 by default). Longer runs belong outside CI.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build build-fuzz -j"$(nproc)"
for target in build-fuzz/fuzz_*; do
    [ -x "$target" ] && [ -f "$target" ] || continue
    corpus="build-fuzz/corpus/$(basename "$target")"
    mkdir -p "$corpus"
    echo "fuzzing $(basename "$target") for ${seconds}s"
    "$target" -max_total_time="$seconds" -rss_limit_mb=4096 -print_final_stats=0 "$corpus" 2>&1 | tail -n 2
done
