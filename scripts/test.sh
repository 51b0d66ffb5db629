#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test (sanitizers on, warnings as
# errors).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${QUILLMOOR_BUILD_DIR:-build/test}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILLMOOR_SANITIZE=ON \
  -DQUILLMOOR_WERROR=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 900

# The tests of threaded code once more under ThreadSanitizer, in a build folder of its own (the two
# kinds of sanitizer cannot share one) that uses the discs built above. QUILLMOOR_TSAN_TESTS=0 skips it.
if [ "${QUILLMOOR_TSAN_TESTS:-1}" != 0 ]; then
  tsan="${build}-tsan"
  cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILLMOOR_TSAN=ON -DQUILLMOOR_WERROR=ON \
    -DQUILLMOOR_FIXTURES_DIR="$(realpath "$build")/fixtures" >/dev/null
  cmake --build "$tsan" --parallel "$(nproc)" --target threaded_tests
  TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1} \
    ctest --test-dir "$tsan" --output-on-failure --parallel "$(nproc)" --timeout 900 -L threaded
fi
