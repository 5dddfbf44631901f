#!/usr/bin/env bash
# Sets up the machine, builds everything the tests need and runs every test under ctest: the failures and ctest's
# summary show, every test's start and pass is in the log (<build-dir>/test.log).
# Usage: tools/test.sh [build-dir]   (VEXO_SANITIZE=address|thread for a sanitizer build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-$root/build/test${VEXO_SANITIZE:+-$VEXO_SANITIZE}}
source "$root/tools/common.sh"
vexo_open_log "$build_dir/test.log"

bash "$root/tools/setup.sh" test

jobs=$(nproc)

# Parameter automation against processing, and the displays' analysis fed from another thread, under
# ThreadSanitizer. To keep CI short the sanitizer build compiles only those two test programs and the modules
# they load, and at the lowest priority, beside the main build and the tests: it takes the cores they leave idle,
# the build's last links and the tests' waits on virtual displays and on audio played in real time. In a process
# group of its own, so that it stops with this script. A report of a race fails the test.
thread_build=""
if [ -z "${VEXO_SANITIZE:-}" ]; then
    thread_dir=$build_dir-thread
    thread_log=$(mktemp)
    trap 'if [ -n "$thread_build" ]; then kill -- "-$thread_build" 2> /dev/null || true; fi; rm -f "$thread_log"' EXIT
    vexo_step "building the thread test and the display tests under ThreadSanitizer in $thread_dir, beside the rest"
    set -m
    (
        renice -n 19 -p "$BASHPID" > /dev/null
        # A log of its own: its configuring runs beside the main tree's.
        vexo_open_log "$thread_dir/test.log"
        vexo_configure "$thread_dir" -DCMAKE_BUILD_TYPE=Release -DVEXO_SANITIZE=thread -DVEXO_BUILD_TESTS=ON \
                       -DVEXO_BUILD_BENCH=OFF -DCMAKE_UNITY_BUILD=ON
        vexo_build "$thread_dir" plugin_thread_tests limiter_ui_tests
    ) > "$thread_log" 2>&1 &
    thread_build=$!
    set +m
fi

# Unity builds here: each batch of up to eight sources compiles as one, so JUCE's and GoogleTest's headers, most of a
# source's compile time, are read once a batch; that takes less than half the processor time. tools/run.sh compiles
# each source on its own, which shows a source that builds only on what an earlier one in its batch included.
vexo_step "building the modules and the tests in $build_dir"
vexo_configure "$build_dir" -DCMAKE_BUILD_TYPE=Release -DVEXO_SANITIZE="${VEXO_SANITIZE:-}" \
               -DVEXO_BUILD_TESTS=ON -DVEXO_BUILD_BENCH=OFF -DCMAKE_UNITY_BUILD=ON
vexo_build "$build_dir"

vexo_step "running the tests"
tests_status=0
vexo_run_tests --test-dir "$build_dir" --output-on-failure --parallel "$jobs" --timeout 600 || tests_status=$?

if [ -n "$thread_build" ]; then
    thread_status=0
    wait "$thread_build" || thread_status=$?
    thread_build=""
    cat "$thread_log"
    if [ "$thread_status" -ne 0 ]; then
        echo "the ThreadSanitizer build failed"
        exit "$thread_status"
    fi
    vexo_step "running the thread test and the display tests under ThreadSanitizer"
    TSAN_OPTIONS="halt_on_error=1 ${TSAN_OPTIONS:-}" \
        vexo_run_tests --test-dir "$thread_dir" -L "^(threads|limiter_ui)$" --output-on-failure --parallel "$jobs" --timeout 600
fi
exit "$tests_status"
