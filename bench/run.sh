#!/usr/bin/env bash
# Benchmarks of the engine against the ffmpeg command-line tool (Debian's package, installed here as
# a reference only). Every figure is a ratio or a rate measured in this one run:
#   conversions  wall time and peak memory, engine / reference, median of $PAIRS pairs; the engine
#                runs once through lumavid-cli and once driven directly (lumavid-benchrun)
#   batch        four files with --jobs 2 against --jobs 1 (target <= 0.65)
#   plan         eight files through `lumavid-cli plan | parallel -j 2`, a convert of its own per
#                file, against one `convert --jobs 2` of the same files (target <= 1.10 wall)
#   merge        three parts of different forms merged into one file against the same three
#                converted one after another with the same profile (target <= 1.05)
#   probe        probe over 1,000 small files (target >= 200 files/s)
#   list         adding the same 1,000 files to the desktop program's file list, offscreen
#                (target >= 1000 files/s, longest gap in event processing <= 100 ms; the listed
#                jobs hold <= 50 open files and <= 150 MB beyond the empty window, and no file in
#                the output folder)
#   preview      the edit dialog's preview on 1080p H.264 (key frames every 12 and every 250
#                pictures, and every 250 with B-frames): next picture within a frame interval,
#                slider jumps under 150 ms (medians and worst cases in milliseconds)
#   realtime     a 720p clip converted to 720p by the desktop program's driver with the realtime
#                preview on against off (target <= 1.03 wall; peak memory grows by at most one
#                720p RGB picture, 2700 KB)
#   driver       four 720p clips, two at once, through the desktop program's driver against the
#                command line's convert --jobs 2, both timed in-process by lumavid-drivebench
#                (target <= 1.02 wall)
#   copy         a 20 s 1280x720 H.264/AAC MP4 into "MKV H.264 Original Size", which it fits, its
#                streams copied, against the same job with --no-copy (target >= 20 times faster;
#                both outputs as long as the input and decoding without error)
#   target size  eight clips made at run time (grain, motion and still scenes with a camera's grain;
#                phone rates such as 90000/2999, odd and upright sizes; mp4, mov, avi, mkv) each
#                converted to H.264 640x480 at three target sizes by convert --target-size: every
#                output between 92 % and 100 % of its target (lowest and highest share shown); an
#                output under 92 % is encoded again at quantiser 1, and when even that fills less
#                of the target, the row counts it as a picture no bit rate fills
#   quality      six varied 60 s clips converted with --quality ssim:0.985 (H.264): the whole
#                output's SSIM within 0.005 of the target on at least 5 (target >= 5/6), and the
#                search's time against the final encode's (the run's time less the search and
#                the scoring of the output, as the command line reports them; target <= 0.25,
#                worst clip)
#   compare      the edit dialog's Compare on a 12 s 1080p H.264 clip with the catalogue's
#                "H.264 1080p TV" (libx264): two seconds around five pictures encoded, scored and
#                shown, timed in-process by lumavid-comparebench (target: worst answer < 3 s;
#                median and worst in seconds)
# Usage: bench/run.sh [BUILD_DIR]; ONLY=ROW bench/run.sh [BUILD_DIR] runs one row alone (copy,
# size, quality, compare).
set -euo pipefail

BUILD=${1:-build}
PAIRS=${PAIRS:-5}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
CLI=$BUILD/Lumavid/lumavid-cli
RUNNER=$BUILD/bench/lumavid-benchrun
GEN=${BENCHGEN:-$BUILD/bench/lumavid-benchgen} # BENCHGEN: a generator built elsewhere
WORK=$BUILD/bench-work

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

install_reference_tools() {
    local missing=()
    command -v ffmpeg >/dev/null || missing+=(ffmpeg)
    command -v parallel >/dev/null || missing+=(parallel)
    [ -x /usr/bin/time ] || missing+=(time)
    if [ ${#missing[@]} -gt 0 ]; then
        as_root apt-get update -qq
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
    fi
}

build_tools() {
    local targets=(lumavid-cli lumavid-benchrun lumavid-previewbench lumavid-drivebench)
    [ -n "${BENCHGEN:-}" ] || targets+=(lumavid-benchgen)
    if ! cmake --build "$BUILD" --target "${targets[@]}"; then
        echo "bench: cannot build ${targets[*]} in $BUILD" >&2
        echo "bench: (the root CMakeLists.txt must add the bench/ folder after tests/)" >&2
        exit 1
    fi
}

make_media() {
    mkdir -p "$WORK"
    [ -f "$WORK/clip.mp4" ] || "$GEN" clip "$WORK/clip.mp4"
    [ -f "$WORK/tone.wav" ] || "$GEN" wav "$WORK/tone.wav"
    [ -d "$WORK/small" ] || "$GEN" small "$WORK/small" 1000
    [ -f "$WORK/parts/part3.avi" ] || "$GEN" parts "$WORK/parts"
    mkdir -p "$WORK/batch"
    for i in 1 2 3 4; do cp -f "$WORK/clip.mp4" "$WORK/batch/part$i.mp4"; done
    mkdir -p "$WORK/many"
    for i in 1 2 3 4 5 6 7 8; do cp -f "$WORK/clip.mp4" "$WORK/many/part$i.mp4"; done
}

# Runs a command $REPEAT times in a row (short conversions are repeated so that the machine's
# jitter weighs less); prints "seconds kbytes": the wall time of all runs to the millisecond and the
# largest peak resident set size that /usr/bin/time reports.
REPEAT=1
measure() {
    local report=$WORK/time.txt start end kb=0
    start=$(date +%s%N)
    for _ in $(seq "$REPEAT"); do
        /usr/bin/time -f '%M' -o "$report" "$@" >/dev/null 2>"$WORK/last.err" || {
            echo "bench: failed: $*" >&2
            cat "$WORK/last.err" >&2
            exit 1
        }
        kb=$(awk -v a="$kb" -v b="$(tail -n 1 "$report")" 'BEGIN { print (b > a) ? b : a }')
    done
    end=$(date +%s%N)
    awk -v ns=$((end - start)) -v kb="$kb" 'BEGIN { printf "%.3f %d\n", ns / 1e9, kb }'
}

# The quality search on the six clips of $WORK/quality: per clip the SSIM the command line measured
# on the whole output and the search / encode time ratio; the row: clips on target, worst ratio.
QUALITY_PROFILE="MP4/MP4 H.264 Original Size"
QUALITY_TARGET=0.985
quality_row() {
    local out=$WORK/out hits=0 worst=0 clip line score search scoring wall encode share notes=""
    [ -f "$WORK/quality/q6.mp4" ] || "$GEN" quality "$WORK/quality"
    for clip in "$WORK"/quality/q*.mp4; do
        rm -rf "$out" && mkdir -p "$out"
        read -r wall _ < <(measure "$CLI" convert --profile "$QUALITY_PROFILE" --output "$out" \
            --quality "ssim:$QUALITY_TARGET" "$clip")
        line=$(grep ': quality crf' "$WORK/last.err")
        score=$(sed -n 's/.* ssim \([0-9.]*\).*/\1/p' <<<"$line")
        search=$(sed -n 's/.* trials in \([0-9.]*\) s.*/\1/p' <<<"$line")
        scoring=$(sed -n 's/.*scored in \([0-9.]*\) s.*/\1/p' <<<"$line")
        encode=$(awk -v w="$wall" -v s="$search" -v m="$scoring" 'BEGIN { print w - s - m }')
        share=$(ratio "$search" "$encode")
        hits=$(awk -v h="$hits" -v s="$score" -v t="$QUALITY_TARGET" \
            'BEGIN { d = s - t; print h + ((d <= 0.005 && d >= -0.005) ? 1 : 0) }')
        worst=$(awk -v a="$worst" -v b="$share" 'BEGIN { print (b > a) ? b : a }')
        notes+=" $(basename "$clip" .mp4):$score/${search}s/${encode}s"
    done
    row "quality ssim:$QUALITY_TARGET on target" "$hits/6" - - - "target >= 5/6; ssim/search/encode:$notes"
    row "quality search / encode" "$worst" - - - "target <= 0.25, worst of the six clips"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
row() { printf '%-28s %9s %9s %9s %9s   %s\n' "$@"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f\n", (b > 0) ? a / b : 0 }'; }

# One conversion row: profile, input, the reference's arguments and output name. Each pair runs the
# engine through the command line, the engine directly, and the reference.
convert_row() {
    local label=$1 profile=$2 input=$3 refout=$4
    shift 4
    local out=$WORK/out
    local cli_t=() cli_m=() run_t=() run_m=() last=""
    for _ in $(seq "$PAIRS"); do
        rm -rf "$out" && mkdir -p "$out"
        read -r cs cm < <(measure "$CLI" convert --profile "$profile" --output "$out" "$input")
        rm -rf "$out" && mkdir -p "$out"
        read -r es em < <(measure "$RUNNER" "$BUILD/Lumavid" "$profile" "$out" "$input")
        read -r rs rm_ < <(measure ffmpeg -nostdin -y -loglevel error -i "$input" "$@" "$out/$refout")
        cli_t+=("$(ratio "$cs" "$rs")")
        cli_m+=("$(ratio "$cm" "$rm_")")
        run_t+=("$(ratio "$es" "$rs")")
        run_m+=("$(ratio "$em" "$rm_")")
        last="$cs/$es/$rs"
    done
    row "$label" "$(printf '%s\n' "${cli_t[@]}" | median)" "$(printf '%s\n' "${cli_m[@]}" | median)" \
        "$(printf '%s\n' "${run_t[@]}" | median)" "$(printf '%s\n' "${run_m[@]}" | median)" \
        "last pair cli/engine/ref: ${last}s"
}

batch_row() {
    local out=$WORK/out ratios=()
    for _ in $(seq "$PAIRS"); do
        rm -rf "$out" && mkdir -p "$out"
        read -r two _ < <(measure "$CLI" convert --profile "FLV / SWF (Flash)/FLV 320x240" \
            --output "$out" --jobs 2 "$WORK"/batch/part*.mp4)
        rm -rf "$out" && mkdir -p "$out"
        read -r one _ < <(measure "$CLI" convert --profile "FLV / SWF (Flash)/FLV 320x240" \
            --output "$out" --jobs 1 "$WORK"/batch/part*.mp4)
        ratios+=("$(ratio "$two" "$one")")
    done
    row "batch --jobs 2 / --jobs 1" "$(printf '%s\n' "${ratios[@]}" | median)" - - - \
        "target <= 0.65"
}

# The eight files of $WORK/many into an emptied output folder, two at once: "planned" through
# plan | parallel (a convert of its own per file, the libraries loaded for each), else one convert
# with two jobs. Prints what measure prints.
many_run() {
    local out=$WORK/out profile="FLV / SWF (Flash)/FLV 320x240" files=("$WORK"/many/part*.mp4)
    rm -rf "$out" && mkdir -p "$out"
    if [ "$1" = planned ]; then
        measure bash -c 'set -o pipefail; "$@" | parallel -j 2 --termseq TERM,30000,KILL,25' bash \
            "$CLI" plan --profile "$profile" --output "$out" "${files[@]}"
    else
        measure "$CLI" convert --profile "$profile" --output "$out" --jobs 2 "${files[@]}"
    fi
}

# Pairs of many_run, the first of each pair alternating: the median wall ratio planned / together.
plan_row() {
    local ratios=() last="" i planned together
    for i in $(seq "$PAIRS"); do
        if ((i % 2)); then
            read -r planned _ < <(many_run planned)
            read -r together _ < <(many_run together)
        else
            read -r together _ < <(many_run together)
            read -r planned _ < <(many_run planned)
        fi
        ratios+=("$(ratio "$planned" "$together")")
        last="$planned/$together"
    done
    row "plan|parallel -j 2 / --jobs 2" "$(printf '%s\n' "${ratios[@]}" | median)" - - - \
        "target <= 1.10; 8 files; last pair ${last}s"
}

# The merge the desktop program runs (the command line's merge shares its set-up) against one
# convert of the same files with one job at a time: both load the libraries once.
merge_row() {
    local label=$1 profile=$2 out=$WORK/out ratios=() last=""
    local parts=("$WORK"/parts/part1.mp4 "$WORK"/parts/part2.mkv "$WORK"/parts/part3.avi)
    for _ in $(seq "$PAIRS"); do
        rm -rf "$out" && mkdir -p "$out"
        read -r merged _ < <(measure "$CLI" merge --profile "$profile" --output "$out" "${parts[@]}")
        rm -rf "$out" && mkdir -p "$out"
        read -r apart _ < <(measure "$CLI" convert --profile "$profile" --output "$out" --jobs 1 \
            "${parts[@]}")
        ratios+=("$(ratio "$merged" "$apart")")
        last="$merged/$apart"
    done
    row "$label" "$(printf '%s\n' "${ratios[@]}" | median)" - - - \
        "target <= 1.05; last pair merge/convert: ${last}s"
}

probe_row() {
    local rates=()
    for _ in $(seq "$PAIRS"); do
        read -r secs _ < <(measure "$CLI" probe "$WORK"/small/*.mp4)
        rates+=("$(awk -v s="$secs" 'BEGIN { printf "%.0f\n", (s > 0) ? 1000 / s : 0 }')")
    done
    row "probe 1000 files (files/s)" "$(printf '%s\n' "${rates[@]}" | median)" - - - \
        "target >= 200"
}

# Adding a folder to the file list: files/s and the longest event-loop gap, medians of $PAIRS runs.
list_row() {
    local bench=$BUILD/bench/lumavid-listbench out=$WORK/listout rates=() gaps=() cpus=() n opens
    local rate gap cpu held mb files helds=() mbs=()
    if ! cmake --build "$BUILD" --target lumavid-listbench >/dev/null; then
        row "list add 1000 files" - - - - "skipped: lumavid-listbench cannot be built"
        return
    fi
    for _ in $(seq "$PAIRS"); do
        rm -rf "$out" && mkdir -p "$out"
        read -r n rate gap opens cpu held mb files \
            < <("$bench" "$BUILD/Lumavid" "$WORK/small" "$out" 2>/dev/null)
        rates+=("$rate")
        gaps+=("$gap")
        cpus+=("$cpu")
        helds+=("$held")
        mbs+=("$mb")
    done
    row "list add $n files (files/s)" "$(printf '%s\n' "${rates[@]}" | median)" - - - \
        "target >= 1000; opens per file $opens; $(printf '%s\n' "${cpus[@]}" | median) per CPU s"
    row "list add: longest gap (ms)" "$(printf '%s\n' "${gaps[@]}" | median)" - - - \
        "target <= 100"
    row "list $n jobs: open files held" "$(printf '%s\n' "${helds[@]}" | median)" - - - \
        "target <= 50; $files files in the output folder (target 0)"
    row "list $n jobs: MB held" "$(printf '%s\n' "${mbs[@]}" | median)" - - - "target <= 150"
}

# One lumavid-drivebench conversion of files with $PROFILE, repeated $REPEAT times: prints
# "seconds kbytes", the summed conversion times and the largest peak resident set size the tool
# reports.
# Every clip of $WORK/sized at each target: the share of its target each output reached.
size_row() {
    local out=$WORK/sized-out input target bytes share shares=() over=0 runs=0 spent=0 note floor
    [ -d "$WORK/sized" ] || "$GEN" sized "$WORK/sized"
    for input in "$WORK"/sized/*; do
        for target in 400000 1000000 2500000; do
            runs=$((runs + 1))
            rm -rf "$out" && mkdir -p "$out"
            if ! "$CLI" convert --profile "MP4/MP4 H.264 640x480" --output "$out" \
                --target-size "$target" "$input" >/dev/null 2>"$WORK/last.err"; then
                echo "bench: failed: $(basename "$input") at $target bytes" >&2
                cat "$WORK/last.err" >&2
                over=$((over + 1))
                continue
            fi
            bytes=$(stat -c %s "$out"/*.mp4)
            share=$(awk -v b="$bytes" -v t="$target" 'BEGIN { printf "%.1f\n", 100 * b / t }')
            shares+=("$share")
            awk -v s="$share" 'BEGIN { exit !(s < 92 || s > 100) }' && over=$((over + 1))
            note=""
            if awk -v s="$share" 'BEGIN { exit !(s < 92) }'; then
                floor=$(floor_share "$input" "$target")
                note=" (at quantiser 1: $floor %)"
                awk -v s="$floor" 'BEGIN { exit !(s < 92) }' && spent=$((spent + 1))
            fi
            printf '  %-16s %8d bytes: %5s %%%s\n' "$(basename "$input")" "$target" "$share" "$note"
        done
    done
    row "target size 8 clips x 3 (%)" "$(printf '%s\n' "${shares[@]}" | sort -g | head -n 1)" \
        "$(printf '%s\n' "${shares[@]}" | sort -g | tail -n 1)" - - \
        "lowest, highest; target 92..100; $over of $runs outside or failed, $spent of them under 92 % where even the finest quantiser fills less"
}

# The share of target that input fills with H.264 at the finest quantiser the size run allows
# (1): below 92 % no bit rate fills the target, the encoder has nothing more to spend it on.
floor_share() {
    local out=$WORK/sized-floor
    rm -rf "$out" && mkdir -p "$out"
    "$CLI" convert --profile "MP4/MP4 H.264 640x480" --output "$out" --ext "qp=1" "$1" \
        >/dev/null 2>&1 || { echo "?"; return; }
    awk -v b="$(stat -c %s "$out"/*.mp4)" -v t="$2" 'BEGIN { printf "%.1f\n", 100 * b / t }'
}

PROFILE="FLV / SWF (Flash)/FLV 320x240"
drive() {
    local jobs=$1 mode=$2 out=$WORK/out total=0 kb=0 secs peak
    shift 2
    for _ in $(seq "$REPEAT"); do
        rm -rf "$out" && mkdir -p "$out"
        read -r secs _ peak < <("$BUILD/bench/lumavid-drivebench" "$BUILD/Lumavid" "$PROFILE" \
            "$out" "$jobs" "$mode" "$@" 2>"$WORK/last.err" | tail -n 1)
        if [ -z "${peak:-}" ]; then
            echo "bench: failed: lumavid-drivebench $mode $*" >&2
            cat "$WORK/last.err" >&2
            exit 1
        fi
        total=$(awk -v a="$total" -v b="$secs" 'BEGIN { print a + b }')
        kb=$((peak > kb ? peak : kb))
    done
    echo "$total $kb"
}

# Pairs of two drive() modes, the first of each pair alternating: medians of the wall ratio a / b
# and of the peak RSS difference a - b in KB.
drive_pairs() {
    local label=$1 target=$2 jobs=$3 a=$4 b=$5 walls=() kbs=() i
    shift 5
    for i in $(seq "$PAIRS"); do
        if ((i % 2)); then
            read -r as am < <(drive "$jobs" "$a" "$@")
            read -r bs bm < <(drive "$jobs" "$b" "$@")
        else
            read -r bs bm < <(drive "$jobs" "$b" "$@")
            read -r as am < <(drive "$jobs" "$a" "$@")
        fi
        walls+=("$(ratio "$as" "$bs")")
        kbs+=($((am - bm)))
    done
    row "$label" "$(printf '%s\n' "${walls[@]}" | median)" "$(printf '%s\n' "${kbs[@]}" | median)" \
        - - "$target; last pair ${as}s/${bs}s"
}

# Seconds of a file as the reference reads them, and whether it decodes without an error (the
# null muxer's remarks on the timing of the decoded pictures are no decoding errors).
duration_of() { ffprobe -v error -show_entries format=duration -of csv=p=0 "$1"; }
decodes() { [ -z "$(ffmpeg -nostdin -v error -i "$1" -f null - 2>&1 | grep -v '^\[null @')" ]; }
# The fitting clip converted with its streams copied against the same job with --no-copy.
copy_row() {
    local input=$WORK/fitting.mp4 out=$WORK/out profile="MKV/MKV H.264 Original Size"
    local ratios=() last="" copied encoded
    [ -f "$input" ] || "$GEN" fitting "$input"
    for _ in $(seq "$PAIRS"); do
        rm -rf "$out" && mkdir -p "$out/copy" "$out/encode"
        read -r copied _ < <(measure "$CLI" convert --profile "$profile" --output "$out/copy" \
            "$input")
        read -r encoded _ < <(measure "$CLI" convert --profile "$profile" --output "$out/encode" \
            --no-copy "$input")
        ratios+=("$(ratio "$encoded" "$copied")")
        last="$copied/$encoded"
    done
    local checks="" file
    for file in "$out/copy/fitting.mkv" "$out/encode/fitting.mkv"; do
        decodes "$file" || checks+=" ${file#"$out"/} does not decode;"
        awk -v a="$(duration_of "$file")" -v b="$(duration_of "$input")" \
            'BEGIN { exit !(a - b < 0.1 && b - a < 0.1) }' ||
            checks+=" ${file#"$out"/} lasts $(duration_of "$file") s;"
    done
    row "copy: --no-copy / copied" "$(printf '%s\n' "${ratios[@]}" | median)" - - - \
        "target >= 20;${checks:- same duration, decodes;} last pair copy/encode ${last}s"
}

# The edit dialog's Compare, five pictures of a 1080p clip, timed by the bench tool itself.
compare_row() {
    local input=$WORK/hd.mp4
    cmake --build "$BUILD" --target lumavid-comparebench >/dev/null
    [ -f "$input" ] || "$GEN" hd "$input"
    "$BUILD/bench/lumavid-comparebench" "$BUILD/Lumavid" "$input"
}

install_reference_tools
if [ -n "${ONLY:-}" ]; then
    cmake --build "$BUILD" --target lumavid-cli lumavid-benchgen >/dev/null
    mkdir -p "$WORK" "$WORK/home"
    export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/home/.config
    row "benchmark" "ratio" "" "" "" "notes"
    "${ONLY}_row"
    exit
fi
build_tools
make_media
export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/home/.config
mkdir -p "$HOME"

echo "ratios engine / reference (target <= 1.00 wall, <= 1.0 peak RSS), medians of $PAIRS pairs"
row "benchmark" "cli wall" "cli RSS" "eng wall" "eng RSS" "notes"
REPEAT=3 convert_row "iPod MPEG-4 320x240 (x3)" "iPod/iPod Video 320x240" "$WORK/clip.mp4" ref.mp4 \
    -c:v mpeg4 -b:v 768k -s 320x240 -c:a aac -ar 44100 -ac 2 -b:a 128k -sn
convert_row "H.264 640x480" "MP4/MP4 H.264 640x480" "$WORK/clip.mp4" ref.mp4 \
    -c:v libx264 -b:v 1000k -s 640x480 -c:a aac -ar 44100 -ac 2 -b:a 128k -sn
REPEAT=3 convert_row "FLV 320x240 (x3)" "FLV / SWF (Flash)/FLV 320x240" "$WORK/clip.mp4" ref.flv \
    -c:v flv1 -b:v 500k -s 320x240 -c:a libmp3lame -ar 22050 -ac 2 -b:a 64k -sn
REPEAT=3 convert_row "PAL VCD (x3)" "VCD / SVCD / DVD/VCD PAL" "$WORK/clip.mp4" ref.mpg -target pal-vcd
REPEAT=5 convert_row "MP3 from 60 s WAV (x5)" "MP3/MP3 128 kbps" "$WORK/tone.wav" ref.mp3 \
    -vn -c:a libmp3lame -ar 44100 -ac 2 -b:a 128k
batch_row
plan_row
merge_row "merge 3 / convert 3, H.264" "MP4/MP4 H.264 640x480"
merge_row "merge 3 / convert 3, FLV" "FLV / SWF (Flash)/FLV 320x240"
probe_row
copy_row
size_row
list_row
echo "desktop driver from 720p clips (preview: WMV 1280x720, driver: FLV 320x240), medians of $PAIRS pairs"
row "benchmark" "wall" "RSS +KB" "" "" "notes"
PROFILE="WMV/WMV 1280x720" drive_pairs "preview on/off, 720p" "target <= 1.03, RSS <= +2700 KB" \
    1 preview plain "$WORK/clip.mp4"
drive_pairs "driver/cli 4 files, 2 jobs" "target <= 1.02" 2 plain cli "$WORK"/batch/part*.mp4
echo "quality search, six 60 s clips"
row "benchmark" "figure" "" "" "" "notes"
quality_row
"$BUILD/bench/lumavid-previewbench" "$WORK"
compare_row
