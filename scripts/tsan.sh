#!/bin/sh
# Builds the engine's tests with ThreadSanitizer (clang, a build folder of
# its own, only what the tests need) and runs them, the workers' stress test
# among them. A data race, a lock-order inversion or a thread left running
# ends the test it happens in with a failure.
#   scripts/tsan.sh
# Environment: KOVIRA_TSAN_BUILD (build folder, default build-tsan).
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${KOVIRA_TSAN_BUILD:-$root/build-tsan}

cmake -S "$root" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOVIRA_TSAN=ON -DKOVIRA_BENCH=OFF -DBUILD_TESTING=ON >/dev/null
cmake --build "$build" --target kovira_engine_tests -j2
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" \
  ctest --test-dir "$build" -L tsan -j2 --timeout 300 --output-on-failure
