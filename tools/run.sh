#!/usr/bin/env bash
# Sets up the machine, builds the release modules, installs them for the current user, runs a hot test signal
# through the installed VST3 with the host harness and saves a screenshot of its editor on that signal.
# Usage: tools/run.sh [build-dir]   (the benchmarks: tools/bench.sh)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-$root/build/release}
source "$root/tools/common.sh"
vexo_open_log "$build_dir/run.log"

bash "$root/tools/setup.sh" build
vexo_step "building the release modules and the host harness in $build_dir (from scratch: a few minutes)"
vexo_configure_release "$build_dir"
vexo_build "$build_dir" Zentil_VST3 Zentil_VST vexo-host

artefacts="$build_dir/plugin/Zentil_artefacts/Release"
vst3="$HOME/.vst3/Zentil.vst3"
vst2="$HOME/.vst/Zentil.so"
mkdir -p "$HOME/.vst3" "$HOME/.vst"
rm -rf "$vst3"
cp -R "$artefacts/VST3/Zentil.vst3" "$HOME/.vst3/"
cp "$artefacts/VST/Zentil.so" "$vst2"
vexo_step "installed $vst3 and $vst2"

host="$build_dir/tools/vexo-host"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
vexo_step "hot test signal (+12 dBFS peak, 48 kHz stereo) through the installed VST3 at default settings"
vexo_logged "vexo-host generate" "$host" generate "$work/hot.wav" --rate 48000 --seconds 5 --peak-db 12
report=$(vexo_next_log_line)
vexo_logged "vexo-host render" "$host" render "$vst3" "$work/hot.wav" "$work/limited.wav" --rate 48000
rendered=$(tail -n "+$report" "$VEXO_LOG")

vexo_step "the installed VST3's editor while the hot test signal plays"
# Without a display the editor opens on a virtual one, large enough for it at 200 %.
display=()
[ -n "${DISPLAY:-}" ] || display=(xvfb-run -a -s "-screen 0 1600x1000x24")
screenshot="$build_dir/editor.png"
vexo_logged "vexo-host editor" "${display[@]}" "$host" editor "$vst3" --seconds 3 --screenshot "$screenshot"

value() { echo "$rendered" | sed -n "s/^$1: *//p"; }
latency=$(value "reported latency" | cut -d' ' -f1)
cat <<SUMMARY

Zentil is installed:
  VST3  $vst3
  VST2  $vst2
At its defaults, the +12 dBFS test signal came out at $(value "output peak") (in: $(value "input peak")),
with a latency of $latency samples ($(awk "BEGIN { printf \"%.1f\", $latency / 48 }") ms at 48 kHz).
Editor screenshot: $screenshot
Benchmarks: tools/bench.sh   Tests: tools/test.sh
SUMMARY
