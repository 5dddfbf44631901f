#!/usr/bin/env bash
# Ardour 7 as a third-party host, headless: scans both modules with Ardour's scanners, then runs
# ZentilInArdour.lua once per format on the dummy backend. A temporary HOME keeps Ardour's configuration,
# plug-in cache and sessions away from the user's.
# Usage: run_ardour_test.sh <Zentil.vst3> <Zentil.so>
set -euo pipefail
vst3_bundle=$1
vst2_module=$2
script_dir=$(cd "$(dirname "$0")" && pwd)
ardour_lib=/usr/lib/ardour7

export HOME
HOME=$(mktemp -d)
trap '[ -n "${KEEP_ARDOUR_HOME:-}" ] || rm -rf "$HOME"' EXIT
export XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache

# Ardour's cache is keyed by path: install where it searches (~/.vst3; LXVST_PATH for VST2).
mkdir -p "$HOME/.vst3" "$HOME/lxvst" "$HOME/.config/ardour7"
cp -R "$vst3_bundle" "$HOME/.vst3/"
cp "$vst2_module" "$HOME/lxvst/"
# Ardour drops a cache entry older than its module, comparing with sub-second precision the cache file's
# whole-second time stamp: a module copied in the same second as the scan would look changed since.
find "$HOME/.vst3" "$HOME/lxvst" -exec touch -d "1 hour ago" {} +
export LXVST_PATH=$HOME/lxvst
cat > "$HOME/.config/ardour7/config" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
  </Config>
</Ardour>
XML

status=0
scan() {
    local scanner=$1 module=$2 output
    if output=$(LD_LIBRARY_PATH=$ardour_lib timeout 120 "$ardour_lib/$scanner" -v -f "$module" 2>&1) \
        && grep -q "Found Plugin.*Vexo Digital Zentil" <<<"$output"; then
        echo "ok   $scanner finds Vexo Digital Zentil"
    else
        echo "FAIL $scanner on $module:"; echo "$output"; status=1
    fi
}
scan ardour-vst3-scanner "$HOME/.vst3/$(basename "$vst3_bundle")"
scan ardour-vst-scanner "$HOME/lxvst/$(basename "$vst2_module")"

for format in VST3 LXVST; do
    export ZENTIL_FORMAT=$format ZENTIL_SESSION_DIR=$HOME/session-$format
    # Ardour's own diagnostics (MIDI name files, pool notices) are noise here: show only the script's lines.
    if ! timeout 300 ardour7-lua "$script_dir/ZentilInArdour.lua" > "$HOME/$format.log" 2>&1; then
        status=1
    fi
    grep -E "^(ok|FAIL|PASSED|[0-9]+ FAILED|Error|     Ardour (knows|runs))" "$HOME/$format.log" || { cat "$HOME/$format.log"; status=1; }
    grep -q "^PASSED" "$HOME/$format.log" || status=1
done
exit $status
