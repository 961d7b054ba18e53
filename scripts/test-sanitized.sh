#!/usr/bin/env bash
# The whole test suite built with AddressSanitizer and UBSan into build-asan/, beside the normal
# build. Any finding in our own code fails its test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMAVREL_SANITIZE=ON -DMAVREL_BENCHMARKS=OFF >/dev/null
cmake --build build-asan -j"${JOBS:-$(nproc)}"
if [ "$(id -u)" -eq 0 ]; then
    export QTWEBENGINE_DISABLE_SANDBOX=1
fi
export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:---disable-gpu}"
# Qt WebEngine's own code frees with a size other than it allocated with, and Qt keeps
# allocations until exit on purpose: neither check says anything about our code.
export ASAN_OPTIONS="new_delete_type_mismatch=0:detect_leaks=0:strict_init_order=1:check_initialization_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd build-asan
ctest -j"${JOBS:-$(nproc)}" --output-on-failure --timeout 300
