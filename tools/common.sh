# Shared by tools/setup.sh, tools/run.sh, tools/test.sh and tools/bench.sh (sourced): one line per step, the
# steps' own output (apt's, CMake's configuring, the harness's reports) in one log per command, whose end and path
# show when a step fails. The compiler's warnings and errors always show.

# vexo_open_log <file>: starts the log that the steps of this command, and the scripts it starts, add to.
vexo_open_log() {
    mkdir -p "$(dirname "$1")"
    : > "$1"
    VEXO_LOG=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
    export VEXO_LOG
}

# vexo_step <what>: the step's one line, on the terminal and in the log, where it heads the step's output.
vexo_step() {
    echo "== $*"
    echo "== $*" >> "$VEXO_LOG"
}

# vexo_next_log_line: the number of the line the next output will take in the log.
vexo_next_log_line() {
    echo $(($(wc -l < "$VEXO_LOG") + 1))
}

# vexo_report_failure <status> <first line of the step in the log> <what failed>: the step's last lines and
# where the rest is.
vexo_report_failure() {
    {
        echo "$3 failed (exit status $1); its last lines:"
        tail -n "+$2" "$VEXO_LOG" | tail -n 12 | sed 's/^/    /'
        echo "Its whole output: $VEXO_LOG"
    } >&2
}

# vexo_logged <what> <command...>: runs the command with its output in the log; on failure reports it as <what>
# and returns its exit status.
vexo_logged() {
    local what=$1 first status=0
    shift
    first=$(vexo_next_log_line)
    "$@" >> "$VEXO_LOG" 2>&1 || status=$?
    [ "$status" -eq 0 ] || vexo_report_failure "$status" "$first" "$what"
    return "$status"
}

# vexo_configure <build-dir> <cmake options...>: configures the tree; CMake's progress goes to the log, its
# warnings and errors show.
vexo_configure() {
    local build_dir=$1 first status=0
    shift
    first=$(vexo_next_log_line)
    cmake -S "$root" -B "$build_dir" -G Ninja "$@" >> "$VEXO_LOG" || status=$?
    [ "$status" -eq 0 ] || vexo_report_failure "$status" "$first" "configuring $build_dir"
    return "$status"
}

# vexo_configure_release <build-dir>: configures the release tree that tools/run.sh and tools/bench.sh share.
vexo_configure_release() {
    vexo_configure "$1" -DCMAKE_BUILD_TYPE=Release -DVEXO_BUILD_TESTS=OFF -DVEXO_BUILD_BENCH=ON
}

# vexo_build <build-dir> [target...]: builds on every core. On a terminal ninja keeps its progress on one line; into
# a file or a pipe it shows none.
vexo_build() {
    local build_dir=$1
    shift
    local targets=() quiet=()
    [ $# -eq 0 ] || targets=(--target "$@")
    [ -t 1 ] || quiet=(-- --quiet)
    cmake --build "$build_dir" --parallel "$(nproc)" "${targets[@]}" "${quiet[@]}"
}

# vexo_run_tests <ctest options...>: runs ctest with all its lines in the log; shows the tests that fail, with
# their output, and ctest's summary, not the start and pass of each test. Its exit status is ctest's (the scripts
# set pipefail).
vexo_run_tests() {
    ctest "$@" 2>&1 | tee -a "$VEXO_LOG" \
        | sed -u -E '/^ *(Start +[0-9]+: |[0-9]+\/[0-9]+ Test +#[0-9]+: .* +Passed +[0-9.]+ sec$)/d'
}
