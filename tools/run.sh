#!/usr/bin/env bash
# Sets up the machine, builds the release modules, installs them for the current user, runs a hot test signal
# through the installed VST3 with the host harness, saves a screenshot of its editor on that signal and then runs
# the benchmarks.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-$root/build/release}

bash "$root/tools/setup.sh" build

cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXO_BUILD_TESTS=OFF -DVEXO_BUILD_BENCH=ON
cmake --build "$build_dir" --parallel "$(nproc)"

artefacts="$build_dir/plugin/Zentil_artefacts/Release"
mkdir -p "$HOME/.vst3" "$HOME/.vst"
rm -rf "$HOME/.vst3/Zentil.vst3"
cp -R "$artefacts/VST3/Zentil.vst3" "$HOME/.vst3/"
cp "$artefacts/VST/Zentil.so" "$HOME/.vst/Zentil.so"
echo "== installed $HOME/.vst3/Zentil.vst3 and $HOME/.vst/Zentil.so"

host="$build_dir/tools/vexo-host"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "== hot test signal (+12 dBFS peak, 48 kHz stereo) through the installed VST3 at default settings"
"$host" generate "$work/hot.wav" --rate 48000 --seconds 5 --peak-db 12
"$host" render "$HOME/.vst3/Zentil.vst3" "$work/hot.wav" "$work/limited.wav" --rate 48000

echo "== the installed VST3's editor while the hot test signal plays"
# Without a display the editor opens on a virtual one, large enough for it at 200 %.
display=()
[ -n "${DISPLAY:-}" ] || display=(xvfb-run -a -s "-screen 0 1600x1000x24")
screenshot="$build_dir/editor.png"
"${display[@]}" "$host" editor "$HOME/.vst3/Zentil.vst3" --seconds 3 --screenshot "$screenshot"
echo "== editor screenshot: $screenshot"

for program in "$build_dir"/bench/*; do
    [ -x "$program" ] && [ -f "$program" ] || continue
    echo "== $(basename "$program")"
    "$program"
done
