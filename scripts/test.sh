#!/usr/bin/env bash
# Sets up, builds and runs every test: once as a normal build, once under
# AddressSanitizer + UndefinedBehaviorSanitizer. Fails on any failure or finding.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

jobs=$(nproc)
# Most tests wait on a server, a time-out or a child process rather than compute: twice as many
# at once as there are processors keeps the machine busy.
test_jobs=$((jobs * 2))
export QT_QPA_PLATFORM=offscreen

echo "== build (Release, -O3) at ${SECONDS} s"
scripts/build.sh build -DSKYWREN_WERROR=ON -DCMAKE_BUILD_TYPE=Release
echo "== tests (Release) at ${SECONDS} s"
ctest --test-dir build --output-on-failure -j "$test_jobs"

echo "== build (ASan + UBSan) at ${SECONDS} s"
# Line tables are enough for the sanitizers' reports, and much cheaper to build and link than
# full debugging information.
scripts/build.sh build-asan -DSKYWREN_SANITIZE=ON -DSKYWREN_WERROR=ON -DSKYWREN_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG=-g1
echo "== tests (ASan + UBSan) at ${SECONDS} s"
# (no strict_string_checks: libxkbcommon passes unterminated strings to strndup, which is legal)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-asan --output-on-failure -j "$test_jobs"

# The fuzz targets, where clang (libFuzzer) is present: each one built and run briefly on its
# seed corpus, so that a reader that crashes on outside input fails the run. New inputs go to a
# scratch folder; the long runs are done by hand (see fuzz/CMakeLists.txt).
# CI stops a run at 30 minutes: on a slow machine the fuzzing gives way to the tests.
if (( SECONDS > 23 * 60 )); then
  echo "== fuzz targets skipped: the tests took ${SECONDS} s, too long to leave them time"
elif command -v clang++ >/dev/null; then
  echo "== fuzz targets (10 s each)"
  fuzz_targets=(uu_processor summary accounts_file registry retrieval triage)
  CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DSKYWREN_FUZZ=ON -DSKYWREN_TESTS=OFF -DSKYWREN_BENCH=OFF \
    -DSKYWREN_WERROR=ON >/dev/null
  cmake --build build-fuzz --target "${fuzz_targets[@]/%/_fuzz}"
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  for target in "${fuzz_targets[@]}"; do
    mkdir -p "$scratch/$target"
    if ! build-fuzz/fuzz/${target}_fuzz -max_total_time=10 -artifact_prefix="$scratch/$target-" \
        "$scratch/$target" "$PWD/fuzz/corpus/$target" >"$scratch/$target.log" 2>&1; then
      cat "$scratch/$target.log"
      echo "fuzz target $target found a fault" >&2
      exit 1
    fi
    grep -E "^Done [0-9]+ runs" "$scratch/$target.log" | sed "s/^/$target: /"
  done
fi
