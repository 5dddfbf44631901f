#!/usr/bin/env bash
# Sets up the machine, builds everything the tests need and runs every test under ctest.
# Usage: tools/test.sh [build-dir]   (VEXO_SANITIZE=address|thread for a sanitizer build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-$root/build/test${VEXO_SANITIZE:+-$VEXO_SANITIZE}}

bash "$root/tools/setup.sh" test

jobs=$(nproc)
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DVEXO_SANITIZE="${VEXO_SANITIZE:-}" -DVEXO_BUILD_TESTS=ON -DVEXO_BUILD_BENCH=OFF
cmake --build "$build_dir" --parallel "$jobs"
ctest --test-dir "$build_dir" --output-on-failure --parallel "$jobs" --timeout 600

# Parameter automation against processing, and the displays' analysis fed from another thread, under
# ThreadSanitizer. To keep CI short the sanitizer build compiles only those two test programs and the modules
# they load; a report of a race fails the test.
if [ -z "${VEXO_SANITIZE:-}" ]; then
    thread_dir=$build_dir-thread
    cmake -S "$root" -B "$thread_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
          -DVEXO_SANITIZE=thread -DVEXO_BUILD_TESTS=ON -DVEXO_BUILD_BENCH=OFF
    cmake --build "$thread_dir" --parallel "$jobs" --target plugin_thread_tests limiter_ui_tests
    TSAN_OPTIONS="halt_on_error=1 ${TSAN_OPTIONS:-}" \
        ctest --test-dir "$thread_dir" -L "^(threads|limiter_ui)$" --output-on-failure --parallel "$jobs" --timeout 600
fi
