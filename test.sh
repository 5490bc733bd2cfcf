#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build, a build with
# AddressSanitizer and UndefinedBehaviorSanitizer, and a short run of the pack fuzzer.
set -euo pipefail
cd "$(dirname "$0")"

scripts/ensure-deps.sh --test

jobs=$(nproc)
export CTEST_OUTPUT_ON_FAILURE=1
# ctest fails when it finds no test at all (a build cache configured without tests, say).
ctest_args=(-j "$jobs" --no-tests=error)
# -noreset: without it the X server resets whenever its last client leaves, and a test that
# connects during the reset (likely on a busy machine) finds no display.
xvfb=(xvfb-run -a -s "-screen 0 1024x768x24 -noreset")

echo "== normal build"
# Tests are switched on explicitly: a build folder left configured without them would pass with none run.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUINDORA_TESTS=ON >/dev/null
cmake --build build -j "$jobs"
"${xvfb[@]}" ctest --test-dir build "${ctest_args[@]}" --timeout 900

echo "== sanitizer build"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUINDORA_SANITIZE=ON -DQUINDORA_TESTS=ON \
  -DQUINDORA_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs"
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"${xvfb[@]}" ctest --test-dir build-asan "${ctest_args[@]}" --timeout 1800 -LE slow

echo "== fuzzing the pack reader"
scripts/fuzz.sh 30
echo "All tests passed."
