#!/usr/bin/env bash
# tools/setup.sh as a first run on a fresh machine meets it, with stand-ins for dpkg-query (nothing installed) and
# apt-get (hundreds of lines, as the real one prints): the user sees one line per step, apt's output goes to the
# log, and when apt-get fails its last lines and the log's path show.
# Usage: setup_output_test.sh <source folder>
set -euo pipefail
source_root=$1
# Run by tools/test.sh, this process inherits that command's log: setup.sh must start its own unless a case says.
unset VEXO_LOG
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

# The scripts in a checkout of their own, so that the log they write by default stays out of the source folder.
checkout=$work/checkout
mkdir -p "$checkout/tools"
cp "$source_root/tools/setup.sh" "$source_root/tools/common.sh" "$checkout/tools/"

shims=$work/bin
mkdir "$shims"
printf '#!/bin/sh\nexit 1\n' > "$shims/dpkg-query"
printf '#!/bin/sh\nexec "$@"\n' > "$shims/sudo"
cat > "$shims/apt-get" <<'SHIM'
#!/bin/sh
# STAND_IN_APT_FAILS=1: install stops as apt does on a package name it does not know.
for line in $(seq 1 600); do
    echo "Unpacking stand-in-package-$line ..."
done
if [ "$1" = install ] && [ "${STAND_IN_APT_FAILS:-0}" = 1 ]; then
    eval "last=\${$#}"
    echo "E: Unable to locate package $last" >&2
    exit 100
fi
SHIM
chmod +x "$shims"/*

# run <name> [VAR=value...]: runs setup.sh build with the stand-ins; its output in $work/<name>.out, its exit
# status in $status.
run() {
    local name=$1
    shift
    status=0
    env PATH="$shims:$PATH" "$@" bash "$checkout/tools/setup.sh" build > "$work/$name.out" 2>&1 || status=$?
}

expect_lines() {
    local name=$1 most=$2 lines
    lines=$(wc -l < "$work/$name.out")
    [ "$lines" -le "$most" ] || fail "$name: $lines lines of output, expected at most $most"
}

# The lines of apt's stand-in in a file (0 where there is no file).
apt_lines_in() {
    if [ -f "$1" ]; then grep -c "stand-in-package" "$1" || true; else echo 0; fi
}

# Alone, with everything missing and apt-get succeeding: one line, naming the log that holds apt's output.
default_log=$checkout/build/setup.log
run succeeds
[ "$status" -eq 0 ] || fail "succeeds: exit status $status"
expect_lines succeeds 1
grep -q "== installing .* $default_log" "$work/succeeds.out" || fail "succeeds: no step line naming $default_log"
[ "$(apt_lines_in "$default_log")" -eq 1200 ] || fail "succeeds: apt's output is not in the log"

# apt-get failing: its error and the log's path show, the rest stays in the log.
run fails STAND_IN_APT_FAILS=1
[ "$status" -eq 100 ] || fail "fails: exit status $status, expected apt-get's 100"
expect_lines fails 16
grep -q "E: Unable to locate package" "$work/fails.out" || fail "fails: apt's error does not show"
grep -q "output: $default_log\$" "$work/fails.out" || fail "fails: the log's path does not show"
grep -qs "E: Unable to locate package" "$default_log" || fail "fails: apt's error is not in the log"

# Started by another command (tools/run.sh, test.sh, bench.sh): it adds to that command's log.
command_log=$work/command.log
echo "the command's own line" > "$command_log"
run shared VEXO_LOG="$command_log"
[ "$status" -eq 0 ] || fail "shared: exit status $status"
expect_lines shared 1
grep -q "$command_log" "$work/shared.out" || fail "shared: the step line does not name the command's log"
grep -q "the command's own line" "$command_log" || fail "shared: the command's log lost its earlier lines"
[ "$(apt_lines_in "$command_log")" -eq 1200 ] || fail "shared: apt's output is not in the command's log"

for name in succeeds fails shared; do
    echo "--- output of the run '$name' (at most 20 lines):"
    head -n 20 "$work/$name.out"
done
[ "$failures" -eq 0 ]
