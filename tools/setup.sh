#!/usr/bin/env bash
# Installs the Debian packages that building (build), testing (test) or the peer benchmarks (bench) need.
# Idempotent: packages already present are skipped; apt-get update runs at most once per call. Shows one line per
# step; apt's output goes to the log of the command that started it (VEXO_LOG), else to build/setup.log.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/tools/common.sh"
[ -n "${VEXO_LOG:-}" ] || vexo_open_log "$root/build/setup.log"

# What building the modules needs, and the virtual display (Xvfb, run through xvfb-run, which needs xauth) on
# which the main command (tools/run.sh) shows the editor for its screenshot; tools/run.sh installs only these.
build_packages=(build-essential cmake ninja-build pkg-config ccache juce-modules-source fst-dev lv2-dev
                libflac-dev libvorbis-dev libogg-dev libfftw3-dev libexpat1-dev fonts-roboto-unhinted xvfb xauth)
# The tests: GoogleTest, X utilities, ImageMagick and xdotool (a real pointer and keyboard) for the editor windows on
# the virtual display, Ardour as a third-party host, an emulator for the generic code paths, a German locale.
test_packages=(libgtest-dev libgmock-dev locales x11-utils x11-apps imagemagick xdotool ardour qemu-user)
# Side-by-side runs with open-source peers (bench/peers.sh): the LV2 peers with lilv's headers for the small host
# that runs them, ffmpeg's limiter, and perf to count the CPU spent inside each peer's own code.
bench_packages=(x42-plugins lsp-plugins-lv2 liblilv-dev ffmpeg linux-perf)

wanted=("${build_packages[@]}")
case "${1:-all}" in
    build) ;;
    test) wanted+=("${test_packages[@]}") ;;
    bench) wanted+=("${bench_packages[@]}") ;;
    all) wanted+=("${test_packages[@]}" "${bench_packages[@]}") ;;
    *) echo "usage: $0 [build|test|bench|all]" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    vexo_step "installing ${#missing[@]} Debian packages with apt-get (its output: $VEXO_LOG)"
    vexo_logged "apt-get update" "${sudo_cmd[@]}" apt-get update -q
    vexo_logged "apt-get install" "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The tests check that numbers keep their decimal point under a host's German locale.
if { [ "${1:-all}" = test ] || [ "${1:-all}" = all ]; } && ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    vexo_step "making the German locale de_DE.UTF-8"
    vexo_logged "localedef" "${sudo_cmd[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
