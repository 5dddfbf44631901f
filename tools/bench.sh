#!/usr/bin/env bash
# Builds the benchmarks in the release tree (the one tools/run.sh builds) and runs every one of them: the limiter
# per block at each oversampling factor, the vector primitives and FFTs, the level meter's analysis, and the
# plug-in with its editor closed and open. About two minutes of measuring.
# Usage: tools/bench.sh [build-dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-$root/build/release}
source "$root/tools/common.sh"
vexo_open_log "$build_dir/bench.log"

bash "$root/tools/setup.sh" build
vexo_step "building the benchmarks in $build_dir"
vexo_configure_release "$build_dir"
vexo_build "$build_dir" vexo_benchmarks

for program in "$build_dir"/bench/*; do
    [ -x "$program" ] && [ -f "$program" ] || continue
    vexo_step "$(basename "$program")"
    "$program"
done
