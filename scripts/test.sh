#!/usr/bin/env bash
# Sets up, builds and runs every test: once as a normal build, once under
# AddressSanitizer + UndefinedBehaviorSanitizer. Fails on any failure or finding.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

echo "== build (Release, -O3)"
scripts/build.sh build -DSKYWREN_WERROR=ON -DCMAKE_BUILD_TYPE=Release
echo "== tests (Release)"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== build (ASan + UBSan)"
scripts/build.sh build-asan -DSKYWREN_SANITIZE=ON -DSKYWREN_WERROR=ON -DSKYWREN_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
echo "== tests (ASan + UBSan)"
# (no strict_string_checks: libxkbcommon passes unterminated strings to strndup, which is legal)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-asan --output-on-failure -j "$jobs"
