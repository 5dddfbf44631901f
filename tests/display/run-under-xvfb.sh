#!/bin/sh
# Runs a program on a virtual display of its own: ./run-under-xvfb.sh program [arguments...]
#
# JUCE 7.0.5 looks the window-manager atoms up with only-if-exists. On a bare Xvfb (no window manager) they do
# not exist yet, the lookup gives atom 0 and Xlib ends the process with BadAtom; so they are interned first.
# -noreset keeps them: without it the server resets, and forgets them, when xprop disconnects.
set -eu

if [ "${VEXO_DISPLAY_PREPARED:-}" != 1 ]; then
    exec env VEXO_DISPLAY_PREPARED=1 xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "$0" "$@"
fi

for atom in WM_PROTOCOLS WM_TAKE_FOCUS WM_DELETE_WINDOW _NET_WM_PING WM_CHANGE_STATE WM_STATE \
            _NET_WM_WINDOW_TYPE _NET_WM_WINDOW_TYPE_NORMAL _NET_WM_WINDOW_TYPE_COMBO _NET_WM_STATE \
            _NET_WM_STATE_HIDDEN _NET_FRAME_EXTENTS _MOTIF_WM_HINTS; do
    xprop -root -f PREINTERN 32a -set PREINTERN "$atom"
done

exec "$@"
