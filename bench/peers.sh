#!/usr/bin/env bash
# Runs our limiter and open-source peers on the same hot test signal (limiter_bench's programme: stereo, 48 kHz,
# peaking 12 dB over full scale) in 512-sample blocks, and prints CPU time per second of audio, the output peaks
# and our CPU as a share of each peer's:
#   x42 dpl, true peak on and off, and LSP Limiter Stereo at Oversampling "None", "Half x4(2L)" and
#   "Full x4(3L)" (LV2 plug-ins, run by our minimal LV2 host bench/hosts/lv2_peer), and ffmpeg's alimiter.
# The peers run at their defaults but for the ceiling, set to -1 dBFS like our default output level (dpl's
# threshold is that already; LSP's threshold -1 dBFS with its gain boost off; alimiter's limit -1 dBFS with its
# make-up gain off).
#
# CPU of a peer: with perf, the time spent inside the peer's own code (the plug-in's library less what it spends
# on a run of one block, or libavfilter less what it spends passing the audio through), so loading, reading
# and writing files do not count. Without perf,
# an LV2 peer's thread CPU time inside its run calls as lv2_peer measures it, and for alimiter the whole
# process's user + system time minus that of ffmpeg passing the audio through (coarse: 10 ms ticks).
# Ours: limiter_bench's in-process thread CPU time around the limiter alone. For the LV2 peers the table also
# shows the time inside their run calls, the measure closest to ours.
#
# The machine may be busy: the tools take turns, one run of each per round, so that load weighs on all of them
# alike. A figure is the median over the rounds with the lowest and highest beside it; a ratio is the median of
# the rounds' ratios (ours and the peer from the same round), with their lowest and highest.
#
# Usage: bench/peers.sh [build-dir] [rounds] [seconds]
#   build-dir: a configured build tree (default build/release, which tools/run.sh makes); limiter_bench and
#              lv2_peer are built if missing
#   rounds:    runs of each tool (default 5)
#   seconds:   length of the test signal (default 60)
# Packages: x42-plugins lsp-plugins-lv2 liblilv-dev ffmpeg linux-perf (tools/setup.sh bench); perf is used when
# it works.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$repo/build/release}" && pwd)
rounds=${2:-5}
seconds=${3:-60}
bench="$build/bench/limiter_bench"
host="$build/bench/hosts/lv2_peer"
dpl='http://gareus.org/oss/lv2/dpl#stereo'
lsp='http://lsp-plug.in/plugins/lv2/limiter_stereo'

for tool in ffmpeg /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "missing $tool (tools/setup.sh bench)" >&2; exit 2; }
done
for bundle in /usr/lib/lv2/dpl.lv2 /usr/lib/lv2/lsp-plugins.lv2; do
    [[ -d $bundle ]] || { echo "missing $bundle (tools/setup.sh bench)" >&2; exit 2; }
done
[[ -x $bench ]] || cmake --build "$build" --target limiter_bench >/dev/null
[[ -x $host ]] || cmake --build "$build" --target lv2_peer >/dev/null \
    || { echo "lv2_peer cannot be built: lilv's headers missing? (tools/setup.sh bench)" >&2; exit 2; }

use_perf=0
if command -v perf >/dev/null && perf record -q -o /dev/null -- true >/dev/null 2>&1; then
    use_perf=1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
signal="$work/signal.wav"

# Milliseconds of CPU spent in DSOs whose name matches $1 while running the rest of the line; the command's
# standard output goes to $work/stdout.txt.
dso_ms() {
    local pattern=$1; shift
    perf record -q -F 10000 -o "$work/perf.data" -- "$@" >"$work/stdout.txt" 2>"$work/stderr.txt" \
        || { cat "$work/stderr.txt" >&2; return 1; }
    perf report -i "$work/perf.data" --sort dso --stdio 2>/dev/null | awk -v pattern="$pattern" '
        /Event count/ { total = $NF }
        $1 ~ /%$/ && $2 ~ pattern { sub("%", "", $1); share += $1 }
        END { printf "%.3f", total * share / 100 / 1e6 }'
}

# Milliseconds of user + system CPU of the whole command.
process_ms() {
    /usr/bin/time -f "%U %S" -o "$work/time.txt" "$@" >"$work/stdout.txt" 2>"$work/stderr.txt" \
        || { cat "$work/stderr.txt" >&2; return 1; }
    awk '{ printf "%.3f", 1000 * ($1 + $2) }' "$work/time.txt"
}

field() { awk -v key="$1" '{ for (i = 1; i <= NF; ++i) if (index($i, key "=") == 1) { print substr($i, length(key) + 2) } }'; }
per_second() { awk -v ms="$1" -v s="$seconds" 'BEGIN { printf "%.3f", ms / s }'; }

# One round of an LV2 peer: "<CPU ms/s> <in-run ms/s>". With perf, what the plug-in's library spends on a run of
# one block (loading and starting, which some plug-ins spend tens of milliseconds on) is taken off.
#   lv2_round <name> <dso pattern> <uri> [--set symbol=value]...
lv2_round() {
    local name=$1 pattern=$2 uri=$3; shift 3
    local command=("$host" "$uri" "$signal" "$work/$name.wav" --block 512 "$@") used inside
    if ((use_perf)); then
        local start
        start=$(dso_ms "$pattern" "${command[@]}" --frames 512)
        used=$(dso_ms "$pattern" "${command[@]}")
        inside=$(field run_cpu_ms <"$work/stdout.txt")
        used=$(awk -v a="$used" -v b="$start" 'BEGIN { n = a - b; printf "%.3f", n < 0 ? 0 : n }')
    else
        "${command[@]}" >"$work/stdout.txt"
        inside=$(field run_cpu_ms <"$work/stdout.txt")
        used=$inside
    fi
    echo "$(per_second "$used") $(per_second "$inside")"
}

# One round of alimiter: its CPU ms/s less ffmpeg's passing the audio through.
alimiter_round() {
    local ff=(ffmpeg -nostdin -hide_banner -loglevel error -y -i "$signal")
    local pass=("${ff[@]}" -af anull -c:a pcm_f32le "$work/pass.wav")
    local limit=("${ff[@]}" -af "alimiter=limit=0.891251:level=disabled" -c:a pcm_f32le "$work/alimiter.wav")
    local used base
    if ((use_perf)); then
        used=$(dso_ms libavfilter "${limit[@]}"); base=$(dso_ms libavfilter "${pass[@]}")
    else
        used=$(process_ms "${limit[@]}"); base=$(process_ms "${pass[@]}")
    fi
    per_second "$(awk -v a="$used" -v b="$base" 'BEGIN { n = a - b; printf "%.3f", n < 0 ? 0 : n }')"
}

peers=(dpl-tp-on dpl-tp-off lsp-none lsp-half-x4-2l lsp-full-x4-3l alimiter)
declare -A label=(
    [dpl-tp-on]="x42 dpl true peak on" [dpl-tp-off]="x42 dpl true peak off"
    [lsp-none]="LSP ovs None" [lsp-half-x4-2l]="LSP ovs Half x4(2L)" [lsp-full-x4-3l]="LSP ovs Full x4(3L)"
    [alimiter]="ffmpeg alimiter" [F=1]="ours F=1" [F=2]="ours F=2" [F=4]="ours F=4")
lsp_common=(--set th=0.891251 --set boost=0)

if ((use_perf)); then
    echo "== CPU inside each peer's own code by perf, ours in-process; $rounds rounds of $seconds s, tools in turn =="
else
    echo "== no perf: LV2 peers in-process, alimiter whole-process minus pass-through; $rounds rounds of $seconds s =="
fi
# Every round appends "<tool> <CPU ms/s> [in-run ms/s]" lines.
for ((round = 1; round <= rounds; ++round)); do
    write=(); ((round > 1)) || write=(--write-signal "$signal")
    "$bench" --runs 1 --seconds "$seconds" "${write[@]}" >"$work/ours.txt"
    for factor in 1 2 4; do
        echo "F=$factor $(awk -v f="F=$factor" '$1 == "zentil" && $2 == f' "$work/ours.txt" | field cpu_ms_per_s)"
    done >>"$work/rounds.txt"
    {
        echo "dpl-tp-on $(lv2_round dpl-tp-on 'dpl\.so' "$dpl" --set truepeak=1)"
        echo "dpl-tp-off $(lv2_round dpl-tp-off 'dpl\.so' "$dpl" --set truepeak=0)"
        echo "lsp-none $(lv2_round lsp-none lsp-plugins "$lsp" --set ovs=0 "${lsp_common[@]}")"
        echo "lsp-half-x4-2l $(lv2_round lsp-half-x4-2l lsp-plugins "$lsp" --set ovs=5 "${lsp_common[@]}")"
        echo "lsp-full-x4-3l $(lv2_round lsp-full-x4-3l lsp-plugins "$lsp" --set ovs=16 "${lsp_common[@]}")"
        echo "alimiter $(alimiter_round)"
    } >>"$work/rounds.txt"
    echo "round $round of $rounds done" >&2
done
cp "$work/ours.txt" "$work/ours-last.txt"

# "<median> <lowest> <highest>" of the values in column $2 of the rows of tool $1.
spread() {
    awk -v tool="$1" -v column="$2" '$1 == tool && NF >= column { print $column }' "$work/rounds.txt" | sort -g | awk '
        { v[NR] = $1 } END { if (NR == 0) print "n/a n/a n/a"; else printf "%.3f %.3f %.3f\n", v[int((NR + 1) / 2)], v[1], v[NR] }'
}
peaks() { "$bench" --measure "$1" | sed 's/^[^ ]* //'; }

printf '\n%-24s %9s %17s %11s %8s %7s\n' tool "CPU ms/s" "lowest-highest" "in run ms/s" "peak dB" "TP dB"
row() {
    local tool=$1 peak_line=$2
    read -r median low high <<<"$(spread "$tool" 2)"
    read -r inside _ _ <<<"$(spread "$tool" 3)"
    printf '%-24s %9s %17s %11s %8s %7s\n' "${label[$tool]}" "$median" "$low-$high" "$inside" \
        "$(field sample_peak_dbfs <<<"$peak_line")" "$(field true_peak_dbfs <<<"$peak_line")"
}
for tool in "${peers[@]}"; do
    row "$tool" "$(peaks "$work/$tool.wav")"
done
for factor in 1 2 4; do
    row "F=$factor" "$(awk -v f="F=$factor" '$1 == "zentil" && $2 == f' "$work/ours-last.txt")"
done

# "<median> <lowest> <highest>" of ours / peer, round by round.
ratio() {
    paste <(awk -v tool="$1" '$1 == tool { print $2 }' "$work/rounds.txt") \
          <(awk -v tool="$2" '$1 == tool { print $2 }' "$work/rounds.txt") |
        awk '$2 > 0 { print $1 / $2 }' | sort -g | awk '
        { v[NR] = $1 } END { if (NR == 0) print "n/a"; else printf "%.2f (%.2f-%.2f)\n", v[int((NR + 1) / 2)], v[1], v[NR] }'
}
echo
echo "== ours / peer, median of the rounds (lowest-highest) =="
for pair in "F=1 dpl-tp-off <= 0.80" "F=1 lsp-none" "F=1 alimiter" "F=4 dpl-tp-on" "F=4 lsp-half-x4-2l <= 1.00" \
            "F=4 lsp-full-x4-3l"; do
    read -r ours peer target <<<"$pair"
    printf '%-8s vs %-24s %-18s %s\n' "${label[$ours]}" "${label[$peer]}" "$(ratio "$ours" "$peer")" \
        "${target:+target $target}"
done
