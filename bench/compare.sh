#!/bin/bash
# bench/compare.sh OLD_BUILD NEW_BUILD: the frame's measures of two builds
# side by side, as a table of their medians and the ratio old / new (above 1:
# the new build is faster). It builds nothing: each build must hold
# quelvan-run, its demo set (roms/) and bench/bench_*. The builds take turns
# measure by measure, round after round, so that a load that comes and goes
# on a shared machine falls on both; each run is pinned to one processor
# (taskset, where there is one) and the median of the rounds is shown. A
# measure one build does not have (a benchmark added since) shows "-".
#
#   ROUNDS (default 5)       rounds of every measure for each build
#   FRAMES (default 100000)  frames of each runner run
#   CPU (default 2)          the processor the runs are pinned to
#
# The runner's rows are microseconds a frame of `quelvan-run --unpaced`, also
# with --run-ahead 1 and 2 (and those as multiples of the plain frame); the
# rest are the benchmarks' real time in microseconds.
set -euo pipefail

if [ $# -ne 2 ] || [ ! -x "$1/quelvan-run" ] || [ ! -x "$2/quelvan-run" ]; then
    echo "usage: bench/compare.sh OLD_BUILD NEW_BUILD (build folders holding quelvan-run and bench/)" >&2
    exit 2
fi
OLD=$(cd "$1" && pwd)
NEW=$(cd "$2" && pwd)
ROUNDS=${ROUNDS:-5}
FRAMES=${FRAMES:-100000}
CPU=${CPU:-2}

PIN=()
if command -v taskset > /dev/null && taskset -c "$CPU" true 2> /dev/null; then PIN=(taskset -c "$CPU"); fi

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
# The runner writes nothing for the user here, but keep it off the real folders.
export XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data" XDG_PICTURES_DIR="$WORK/pictures"

# name|program|benchmark (for a runner row: the extra options)
MEASURES=(
    "runner frame|runner|"
    "runner run-ahead 1|runner|--run-ahead 1"
    "runner run-ahead 2|runner|--run-ahead 2"
    "frame loop (frame + 15-bit picture)|bench_frame_loop|BM_FrameLoop/min_time:2.000"
    "frame loop, run-ahead 1|bench_frame_loop|BM_FrameLoopRunAhead/1/min_time:2.000"
    "frame loop, run-ahead 2|bench_frame_loop|BM_FrameLoopRunAhead/2/min_time:2.000"
    "frame undrawn (the Z80 part)|bench_frame_loop|BM_FrameLoopUndrawn/min_time:2.000"
    "15-bit picture|bench_frame_loop|BM_PictureRgb15"
    "XRGB8888 picture|bench_frame_loop|BM_PictureXrgb8888"
    "retro_run (libretro frame)|bench_libretro_state|BM_RetroRun"
    "retro_serialize|bench_libretro_state|BM_RetroSerialize"
    "retro_unserialize|bench_libretro_state|BM_RetroUnserialize"
    "unchanged frame (video alone)|bench_render|BM_UnchangedFrame/denseText:0"
    "full redraw frame|bench_render|BM_FullRedrawFrame/denseText:0"
    "full redraw frame, dense text|bench_render|BM_FullRedrawFrame/denseText:1"
    "save state|bench_save_state|BM_SaveState"
    "load state|bench_save_state|BM_LoadState"
)

# Microseconds a frame of one runner run, or nothing.
runnerFrame() {
    local build=$1
    shift
    "${PIN[@]}" "$build/quelvan-run" --roms "$build" --frames "$FRAMES" --unpaced "$@" 2> /dev/null |
        awk -v frames="$FRAMES" '/ frames in / { printf "%.3f\n", $4 * 1e6 / frames }'
}

# A benchmark's real time in microseconds, or nothing when the build lacks it.
benchmarkTime() {
    local program=$1/bench/$2 name=$3
    [ -x "$program" ] || return 0
    "${PIN[@]}" "$program" --benchmark_filter="^${name}\$" --benchmark_format=csv 2> /dev/null |
        awk -F, -v name="\"$name\"" '$1 == name {
            scale = $5 == "ns" ? 1e-3 : $5 == "ms" ? 1e3 : $5 == "s" ? 1e6 : 1
            printf "%.3f\n", $3 * scale
        }'
}

measure() {
    local build=$1 program=$2 what=$3
    if [ "$program" = runner ]; then
        # shellcheck disable=SC2086  # the options are words
        runnerFrame "$build" $what
    else
        benchmarkTime "$build" "$program" "$what"
    fi
}

for ((round = 1; round <= ROUNDS; ++round)); do
    echo "round $round of $ROUNDS" >&2
    for i in "${!MEASURES[@]}"; do
        IFS='|' read -r _ program what <<< "${MEASURES[$i]}"
        for side in old new; do
            build=$OLD
            [ $side = new ] && build=$NEW
            measure "$build" "$program" "$what" >> "$WORK/$side.$i"
        done
    done
done

median() { [ -s "$1" ] && sort -g "$1" | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '%-38s %12s %12s %10s\n' "measure (us, median of $ROUNDS)" old new "old/new"
for i in "${!MEASURES[@]}"; do
    IFS='|' read -r name _ _ <<< "${MEASURES[$i]}"
    old=$(median "$WORK/old.$i" || true)
    new=$(median "$WORK/new.$i" || true)
    ratio=-
    [ -n "$old" ] && [ -n "$new" ] && ratio=$(awk -v o="$old" -v n="$new" 'BEGIN { printf "%.2f", o / n }')
    printf '%-38s %12s %12s %10s\n' "$name" "${old:--}" "${new:--}" "$ratio"
    echo "$old" > "$WORK/median.old.$i"
    echo "$new" > "$WORK/median.new.$i"
done

# Run-ahead as multiples of the plain frame, in each build.
echo
printf '%-38s %12s %12s\n' "run-ahead, times the plain frame" old new
for i in 1 2; do
    IFS='|' read -r name _ _ <<< "${MEASURES[$i]}"
    row=()
    for side in old new; do
        row+=("$(awk -v a="$(cat "$WORK/median.$side.$i")" -v p="$(cat "$WORK/median.$side.0")" \
            'BEGIN { if (a == "" || p == "") print "-"; else printf "%.2f", a / p }')")
    done
    printf '%-38s %12s %12s\n' "$name" "${row[0]}" "${row[1]}"
done
