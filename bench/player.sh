#!/usr/bin/env bash
# Preview player measurements (printed, never asserted), with SDL's dummy drivers:
#   avsync  picture against audio over 30 s (median and worst offset, target within 40 ms)
#   cpu     CPU seconds playing a 1080p H.264 file for 20 s, against the ffplay tool (Debian's
#           ffmpeg package, installed as a reference only) on the same file; first-picture time
# Usage: bench/player.sh [BUILD_DIR]
set -euo pipefail

BUILD=${1:-build}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
BENCH=$BUILD/bench/lumavid-playbench
WORK=$BUILD/bench-work
SECONDS_PLAYED=20

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
if ! command -v ffplay >/dev/null || [ ! -x /usr/bin/time ]; then
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq ffmpeg time
fi
cmake --build "$BUILD" --target lumavid-playbench
mkdir -p "$WORK"
export SDL_AUDIODRIVER=dummy

"$BENCH" avsync

HD=$WORK/hd1080.mp4
[ -f "$HD" ] || "$BENCH" makehd "$HD"
ours=$("$BENCH" cpu "$HD" "$SECONDS_PLAYED")
echo "$ours"
ref=$(SDL_VIDEODRIVER=dummy /usr/bin/time -f '%U %S' ffplay -hide_banner -loglevel quiet \
      -autoexit -t "$SECONDS_PLAYED" -x 400 -y 225 "$HD" 2>&1 >/dev/null | tail -1)
awk -v ours="$ours" -v ref="$ref" 'BEGIN {
    split(ours, o, " "); split(ref, r, " ");
    reference = r[1] + r[2];
    printf "cpu: ffplay %.2f s; ratio %.2f (target <= 1)\n", reference, o[2] / reference }'
