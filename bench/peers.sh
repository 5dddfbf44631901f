#!/usr/bin/env bash
# Runs our limiter and two open-source peers on the same hot test signal and prints CPU time per
# second of audio and output peaks side by side:
#   x42 dpl (LV2, through lv2file), true peak on and off, and ffmpeg's alimiter.
# Usage: bench/peers.sh [build-dir] [runs]
#   build-dir: a configured build tree holding limiter_bench (default build/limiter)
#   runs:      timed runs per tool; the median is reported (default 3)
# Packages: x42-plugins lv2file ffmpeg (tools/setup.sh all).
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$repo/build/limiter}" && pwd)
runs=${2:-3}
bench="$build/bench/limiter_bench"
dpl='http://gareus.org/oss/lv2/dpl#stereo'

for tool in lv2file ffmpeg /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "missing $tool (tools/setup.sh all)" >&2; exit 2; }
done
if [[ ! -x $bench ]]; then
    cmake --build "$build" --target limiter_bench >/dev/null
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
signal="$work/signal.wav"

echo "== our limiter (in-process timing, 512-sample blocks) =="
"$bench" --write-signal "$signal" | tee "$work/ours.txt"
seconds=$("$bench" --measure "$signal" | awk '{ for (i = 1; i <= NF; ++i) if ($i ~ /^seconds=/) { sub("seconds=", "", $i); print $i } }')

# CPU seconds (user + system) of one command, median over $runs runs.
median_cpu() {
    local times=()
    for ((r = 0; r < runs; ++r)); do
        /usr/bin/time -f "%U %S" -o "$work/time.txt" "$@" >/dev/null 2>"$work/stderr.txt" \
            || { cat "$work/stderr.txt" >&2; return 1; }
        times+=("$(awk '{ printf "%.4f", $1 + $2 }' "$work/time.txt")")
    done
    printf '%s\n' "${times[@]}" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

# name, cpu seconds, baseline cpu seconds (file input and output of the same tool), output file
declare -a rows=()
measure_row() {
    local name=$1 cpu=$2 base=$3 output=$4
    local peaks
    peaks=$("$bench" --measure "$output")
    rows+=("$name|$cpu|$base|$peaks")
}

echo
echo "== peers (whole-process CPU, median of $runs; baseline = same tool passing audio through) =="
# dpl's own parameters left at their defaults (threshold -1 dBFS, input gain 0 dB, release 10 ms),
# matching our default output level of -1 dB.
dpl_base=$(median_cpu lv2file -i "$signal" -o "$work/dpl-off.wav" -p enable:0 --ignore-clipping "$dpl")
dpl_tp=$(median_cpu lv2file -i "$signal" -o "$work/dpl-tp.wav" -p truepeak:1 --ignore-clipping "$dpl")
measure_row "dpl true-peak on" "$dpl_tp" "$dpl_base" "$work/dpl-tp.wav"
dpl_sp=$(median_cpu lv2file -i "$signal" -o "$work/dpl-sp.wav" -p truepeak:0 --ignore-clipping "$dpl")
measure_row "dpl true-peak off" "$dpl_sp" "$dpl_base" "$work/dpl-sp.wav"

# alimiter: ceiling -1 dBFS, its auto level (output make-up) off so the peaks compare.
ff=(ffmpeg -nostdin -hide_banner -loglevel error -y -i "$signal")
ff_base=$(median_cpu "${ff[@]}" -af anull -c:a pcm_f32le "$work/ff-null.wav")
ff_lim=$(median_cpu "${ff[@]}" -af "alimiter=limit=0.891251:level=disabled" -c:a pcm_f32le "$work/ff-lim.wav")
measure_row "ffmpeg alimiter" "$ff_lim" "$ff_base" "$work/ff-lim.wav"

# Ours the same way as the peers: read the WAV file, process, write the WAV file.
for factor in 1 2 4; do
    ours_base=$(median_cpu "$bench" --process "$signal" "$work/ours-null.wav" --passthrough)
    ours=$(median_cpu "$bench" --process "$signal" "$work/ours-$factor.wav" --factor "$factor")
    measure_row "ours F=$factor" "$ours" "$ours_base" "$work/ours-$factor.wav"
done

echo
printf '%-20s %10s %10s %12s %10s %10s\n' tool "cpu s" "net s" "net ms/s" "peak dB" "TP dB"
declare -A net_ms=()
for row in "${rows[@]}"; do
    IFS='|' read -r name cpu base peaks <<<"$row"
    sp=$(awk '{ for (i = 1; i <= NF; ++i) if ($i ~ /^sample_peak_dbfs=/) { sub(".*=", "", $i); print $i } }' <<<"$peaks")
    tp=$(awk '{ for (i = 1; i <= NF; ++i) if ($i ~ /^true_peak_dbfs=/) { sub(".*=", "", $i); print $i } }' <<<"$peaks")
    net=$(awk -v a="$cpu" -v b="$base" 'BEGIN { n = a - b; if (n < 0) n = 0; printf "%.4f", n }')
    ms=$(awk -v n="$net" -v s="$seconds" 'BEGIN { printf "%.3f", 1000 * n / s }')
    net_ms[$name]=$ms
    printf '%-20s %10s %10s %12s %10s %10s\n' "$name" "$cpu" "$net" "$ms" "$sp" "$tp"
done

# In-process figures of ours against the peers' net figures.
inproc() { awk -v f="$1" '$1 == "zentil" && $2 == "F=" f { for (i = 1; i <= NF; ++i) if ($i ~ /^cpu_ms_per_s=/) { sub(".*=", "", $i); print $i } }' "$work/ours.txt"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }

echo
echo "== ratios (ours / peer; target <= 1.0) =="
for factor in 1 2 4; do
    mine=$(inproc "$factor")
    printf 'F=%s in-process %8s ms/s | vs dpl TP on %5s | vs dpl TP off %5s | vs alimiter %5s | whole-process net vs dpl TP on %5s, TP off %5s\n' \
        "$factor" "$mine" \
        "$(ratio "$mine" "${net_ms[dpl true-peak on]}")" "$(ratio "$mine" "${net_ms[dpl true-peak off]}")" \
        "$(ratio "$mine" "${net_ms[ffmpeg alimiter]}")" \
        "$(ratio "${net_ms[ours F=$factor]}" "${net_ms[dpl true-peak on]}")" \
        "$(ratio "${net_ms[ours F=$factor]}" "${net_ms[dpl true-peak off]}")"
done
echo "targets: F=4 vs dpl true-peak on <= 1.0; F=1 vs dpl true-peak off <= 1.0"
