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
