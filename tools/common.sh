# Shared by tools/run.sh, tools/test.sh and tools/bench.sh (sourced): configuring and building without flooding
# the output. Each command shows what it does in "== " lines; the compiler's warnings and errors always show.

# vexo_configure <build-dir> <cmake options...>: configures the tree; its progress goes to <build-dir>/configure.log,
# shown only when configuring fails.
vexo_configure() {
    local build_dir=$1
    shift
    local log
    log=$(mktemp)
    if ! cmake -S "$root" -B "$build_dir" -G Ninja "$@" > "$log"; then
        cat "$log"
        rm -f "$log"
        return 1
    fi
    mv "$log" "$build_dir/configure.log"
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

# vexo_configure_release <build-dir>: installs the build packages and configures the release tree that tools/run.sh
# and tools/bench.sh share.
vexo_configure_release() {
    bash "$root/tools/setup.sh" build
    vexo_configure "$1" -DCMAKE_BUILD_TYPE=Release -DVEXO_BUILD_TESTS=OFF -DVEXO_BUILD_BENCH=ON
}
