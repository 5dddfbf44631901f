#!/usr/bin/env bash
# Runs our limiter and two open-source peers on the same hot test signal, in one run, and prints
# CPU time per second of audio and the output peaks side by side:
#   x42 dpl (LV2 through lv2file), true peak on and off, and ffmpeg's alimiter.
#
# CPU of a peer: with perf, the time spent inside the peer's own code (dpl.so, or libavfilter minus
# what it spends passing the audio through), so file reading and writing do not count; without
# perf, the whole process's user + system time minus that of the same tool passing the audio
# through (lv2file with x42 balance, ffmpeg with anull), which is coarse (10 ms ticks).
# Ours: the benchmark's in-process thread CPU time around the limiter alone.
#
# Usage: bench/peers.sh [build-dir] [runs]
#   build-dir: a configured build tree (default build/limiter); limiter_bench is built if missing
#   runs:      runs per tool, the median is reported (default 3)
# Packages: x42-plugins lv2file ffmpeg (tools/setup.sh bench); perf optional.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$repo/build/limiter}" && pwd)
runs=${2:-3}
bench="$build/bench/limiter_bench"
dpl='http://gareus.org/oss/lv2/dpl#stereo'
balance='http://gareus.org/oss/lv2/balance'

for tool in lv2file ffmpeg /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "missing $tool (tools/setup.sh bench)" >&2; exit 2; }
done
[[ -x $bench ]] || cmake --build "$build" --target limiter_bench >/dev/null

use_perf=0
if command -v perf >/dev/null && perf record -q -o /dev/null -- true >/dev/null 2>&1; then
    use_perf=1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
signal="$work/signal.wav"

echo "== ours (in-process CPU around the limiter, 512-sample blocks, median of $runs) =="
"$bench" --runs "$runs" --write-signal "$signal" | tee "$work/ours.txt"
seconds=$(awk '$1 == "signal" { for (i = 1; i <= NF; ++i) if ($i ~ /^seconds=/) { sub("seconds=", "", $i); print $i } }' "$work/ours.txt")

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Milliseconds of CPU spent in DSOs whose name matches $1 while running the rest of the line.
dso_ms() {
    local pattern=$1; shift
    perf record -q -F 10000 -o "$work/perf.data" -- "$@" >/dev/null 2>"$work/stderr.txt" \
        || { cat "$work/stderr.txt" >&2; return 1; }
    perf report -i "$work/perf.data" --sort dso --stdio 2>/dev/null | awk -v pattern="$pattern" '
        /Event count/ { total = $NF }
        $1 ~ /%$/ && $2 ~ pattern { sub("%", "", $1); share += $1 }
        END { printf "%.3f", total * share / 100 / 1e6 }'
}

# Milliseconds of user + system CPU of the whole command.
process_ms() {
    /usr/bin/time -f "%U %S" -o "$work/time.txt" "$@" >/dev/null 2>"$work/stderr.txt" \
        || { cat "$work/stderr.txt" >&2; return 1; }
    awk '{ printf "%.3f", 1000 * ($1 + $2) }' "$work/time.txt"
}

# Median over the runs of: CPU ms of the tool's own work on the signal.
#   peer_ms <dso pattern> <output wav> <baseline command...> -- <command...>
peer_ms() {
    local pattern=$1 output=$2; shift 2
    local baseline=() command=()
    while [[ $1 != -- ]]; do baseline+=("$1"); shift; done
    shift
    command=("$@")
    local values=()
    for ((r = 0; r < runs; ++r)); do
        local used base
        if ((use_perf)); then
            used=$(dso_ms "$pattern" "${command[@]}")
            base=$( [[ ${#baseline[@]} -gt 0 ]] && dso_ms "$pattern" "${baseline[@]}" || echo 0)
        else
            used=$(process_ms "${command[@]}")
            base=$(process_ms "${baseline[@]}")
        fi
        values+=("$(awk -v a="$used" -v b="$base" 'BEGIN { n = a - b; if (n < 0) n = 0; printf "%.3f", n }')")
    done
    printf '%s\n' "${values[@]}" | median
}

peaks_of() { "$bench" --measure "$1" | sed 's/^[^ ]* //'; }
field() { awk -v key="$1" '{ for (i = 1; i <= NF; ++i) if (index($i, key "=") == 1) { print substr($i, length(key) + 2) } }'; }

echo
if ((use_perf)); then
    echo "== peers (CPU inside the peer's own code, by perf; median of $runs) =="
else
    echo "== peers (whole-process CPU minus the same tool passing audio through; median of $runs) =="
fi

lv=(lv2file -i "$signal" --ignore-clipping)
# dpl at its defaults (threshold -1 dBFS, input gain 0 dB, release 10 ms) = our default output level.
dpl_on=$(peer_ms 'dpl\.so' "$work/dpl-on.wav" "${lv[@]}" -o "$work/base.wav" "$balance" -- \
         "${lv[@]}" -o "$work/dpl-on.wav" -p truepeak:1 "$dpl")
dpl_off=$(peer_ms 'dpl\.so' "$work/dpl-off.wav" "${lv[@]}" -o "$work/base.wav" "$balance" -- \
          "${lv[@]}" -o "$work/dpl-off.wav" -p truepeak:0 "$dpl")

# alimiter with its ceiling at -1 dBFS and its output make-up ("level") off, so peaks compare.
ff=(ffmpeg -nostdin -hide_banner -loglevel error -y -i "$signal")
alimiter=$(peer_ms 'libavfilter' "$work/alimiter.wav" "${ff[@]}" -af anull -c:a pcm_f32le "$work/base.wav" -- \
           "${ff[@]}" -af "alimiter=limit=0.891251:level=disabled" -c:a pcm_f32le "$work/alimiter.wav")

printf '\n%-22s %12s %10s %10s\n' tool "CPU ms/s" "peak dB" "TP dB"
row() {
    local name=$1 ms_per_s=$2 peaks=$3
    printf '%-22s %12s %10s %10s\n' "$name" "$ms_per_s" "$(field sample_peak_dbfs <<<"$peaks")" "$(field true_peak_dbfs <<<"$peaks")"
}
per_second() { awk -v ms="$1" -v s="$seconds" 'BEGIN { printf "%.3f", ms / s }'; }
dpl_on_s=$(per_second "$dpl_on"); dpl_off_s=$(per_second "$dpl_off"); alimiter_s=$(per_second "$alimiter")
row "x42 dpl true-peak on" "$dpl_on_s" "$(peaks_of "$work/dpl-on.wav")"
row "x42 dpl true-peak off" "$dpl_off_s" "$(peaks_of "$work/dpl-off.wav")"
row "ffmpeg alimiter" "$alimiter_s" "$(peaks_of "$work/alimiter.wav")"
declare -A ours=()
for factor in 1 2 4; do
    line=$(awk -v f="F=$factor" '$1 == "zentil" && $2 == f' "$work/ours.txt")
    ours[$factor]=$(field cpu_ms_per_s <<<"$line")
    row "ours F=$factor" "${ours[$factor]}" "$line"
done

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }
echo
echo "== ours / peer (target <= 1.00) =="
for factor in 1 2 4; do
    printf 'F=%s: vs dpl true-peak on %6s | vs dpl true-peak off %6s | vs alimiter %6s\n' "$factor" \
        "$(ratio "${ours[$factor]}" "$dpl_on_s")" "$(ratio "${ours[$factor]}" "$dpl_off_s")" \
        "$(ratio "${ours[$factor]}" "$alimiter_s")"
done
echo "targets: F=4 vs dpl true-peak on; F=1 vs dpl true-peak off"
