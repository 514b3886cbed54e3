#!/usr/bin/env bash
# Runs a command on a virtual screen of its own: a fresh Xvfb on a free display number, gone when
# the command ends. Several can run at once. LUMAVID_TEST_SCREEN sets its size (default 1280x1024x24);
# LUMAVID_TEST_WM=openbox runs that window manager on it, which frames the windows as a desktop does.
set -uo pipefail
folder=$(mktemp -d)
mkfifo "$folder/display"
Xvfb -displayfd 3 -screen 0 "${LUMAVID_TEST_SCREEN:-1280x1024x24}" -nolisten tcp 3>"$folder/display" 2>"$folder/xvfb.log" &
server=$!
manager=
trap 'kill $manager "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$folder"' EXIT
if ! read -r -t 20 display <"$folder/display"; then
    echo "with-display: Xvfb did not start" >&2
    cat "$folder/xvfb.log" >&2
    exit 1
fi
if [ "${LUMAVID_TEST_WM:-}" = openbox ]; then
    DISPLAY=":$display" openbox --sm-disable >"$folder/wm.log" 2>&1 &
    manager=$!
    # It has taken the screen once it has set its name on the root window.
    for _ in $(seq 50); do
        DISPLAY=":$display" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
        sleep 0.1
    done
fi
DISPLAY=":$display" QT_QPA_PLATFORM=xcb "$@"
