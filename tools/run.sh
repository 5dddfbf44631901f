#!/usr/bin/env bash
# Sets up the machine, builds the release configuration and runs the main job.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-$root/build/release}

bash "$root/tools/setup.sh" all

cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXO_BUILD_TESTS=OFF -DVEXO_BUILD_BENCH=ON
cmake --build "$build_dir" --parallel "$(nproc)"

for program in "$build_dir"/bench/*; do
    [ -x "$program" ] && [ -f "$program" ] || continue
    echo "== $(basename "$program")"
    "$program"
done
