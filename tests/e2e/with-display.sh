#!/usr/bin/env bash
# Runs a command on a virtual screen of its own: a fresh Xvfb on a free display number, gone when
# the command ends. Several can run at once.
set -uo pipefail
folder=$(mktemp -d)
mkfifo "$folder/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$folder/display" 2>"$folder/xvfb.log" &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$folder"' EXIT
if ! read -r -t 20 display <"$folder/display"; then
    echo "with-display: Xvfb did not start" >&2
    cat "$folder/xvfb.log" >&2
    exit 1
fi
DISPLAY=":$display" QT_QPA_PLATFORM=xcb "$@"
