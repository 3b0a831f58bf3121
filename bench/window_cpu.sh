#!/bin/sh
# The window program's own CPU time (utime + stime from /proc/<pid>/stat)
# over a span, on a virtual X server of its own, in four states: running at
# scale 1, running at scale 3, paused, and minimised (or, without a window
# manager to minimise it, unmapped: fully hidden either way). Each state is
# measured ROUNDS times, the states taking turns, and with several builds
# each state of a round is measured for every build in turn, so that two
# builds are compared under the same conditions. Each figure comes with the
# load average as it was: on a shared machine a figure taken under load is
# worth taking again. Run by hand from the source folder after a build:
#
#   bench/window_cpu.sh [BUILD_DIR...]     (default: build)
#
# SPAN (seconds, default 10) and ROUNDS (default 2) may be set in the
# environment. A window manager named by WM (openbox, for one) is started
# on the server when it is installed, so that minimising is the real thing.
# Home and the XDG folders point into a temporary folder: the user's
# settings are never read or written.
set -eu

[ "$#" -gt 0 ] || set -- build
span=${SPAN:-10}
rounds=${ROUNDS:-2}
roms=$(realpath "$1/demo-roms.zip")
ticks_per_second=$(getconf CLK_TCK)

tmp=$(mktemp -d)
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
pids=""
cleanup() {
    for pid in $pids; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$tmp"
}
trap cleanup EXIT INT TERM

# A display number nobody uses.
number=$$
while [ -e "/tmp/.X11-unix/X$((number % 1000 + 100))" ]; do number=$((number + 1)); done
export DISPLAY=":$((number % 1000 + 100))"
Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
pids="$pids $!"
until xdotool getdisplaygeometry >/dev/null 2>&1; do sleep 0.1; done
if [ -n "${WM:-}" ] && command -v "$WM" >/dev/null; then
    "$WM" >/dev/null 2>&1 &
    pids="$pids $!"
    sleep 1
fi

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# Percent of one core the process took over the span.
measure() {
    before=$(cpu_ticks "$1")
    sleep "$span"
    after=$(cpu_ticks "$1")
    awk -v t="$((after - before))" -v hz="$ticks_per_second" -v s="$span" 'BEGIN {printf "%.2f", 100 * t / hz / s}'
}

window_of() {
    until id=$(xdotool search --onlyvisible --pid "$1" --name '^Quelvan' 2>/dev/null | head -n 1) && [ -n "$id" ]; do
        sleep 0.1
    done
    echo "$id"
}

# Emulation > Pause through the menus: File opened by a click, then the
# menu to its right, whose first item is chosen; Pause is the second.
pause() {
    xdotool mousemove --window "$1" 12 9 click 1
    sleep 0.5
    xdotool key Right
    sleep 0.5
    xdotool key Down Return
    sleep 0.5
}

hide() {
    if [ -n "${WM:-}" ] && command -v "$WM" >/dev/null; then
        xdotool windowminimize --sync "$1"
    else
        xdotool windowunmap --sync "$1"
    fi
}

# One state: a fresh program of the build at the scale, brought to the
# state, measured.
state() {
    "$(realpath "$3/quelvan")" --boot "$roms" --scale "$2" >"$tmp/out.txt" 2>"$tmp/err.txt" &
    pid=$!
    window=$(window_of "$pid")
    sleep 2  # start-up is not part of the figure
    case "$1" in
    paused) pause "$window" ;;
    hidden) hide "$window" ;;
    esac
    sleep 1
    figure=$(measure "$pid")
    printf '%-22s %-16s %6s %% of a core   load %s\n' "$1 at scale $2" "$3" "$figure" "$(cut -d' ' -f1-3 /proc/loadavg)"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
}

# Each state for every build in turn.
states() {
    for build in "$@"; do state running 1 "$build"; done
    for build in "$@"; do state running 3 "$build"; done
    for build in "$@"; do state paused 3 "$build"; done
    for build in "$@"; do state hidden 3 "$build"; done
}

round=1
while [ "$round" -le "$rounds" ]; do
    echo "round $round, ${span} s each"
    states "$@"
    round=$((round + 1))
done
