#!/usr/bin/env bash
# Frames presented per second and CPU use on screens where nothing moves, in a window.
#
#   tools/perf/idle_frames.sh [--bin PATH] [--seconds S] [-- extra bayline options]
#
# Starts its own Xvfb (display :141 unless $IDLE_DISPLAY says otherwise), runs the game from a
# fresh data folder with tools/perf/swap_counter.c preloaded (it counts SDL_GL_SwapWindow
# calls), and for each phase prints the frames presented per second, the process's CPU and the
# main thread's CPU (percent of one core) over S seconds (default 5):
#   start       the first level just after launch, once it has settled
#   play-rest   the same screen a while later
#   drawing     a finger dragging from the car upwards (things move: every frame is drawn)
#   skin        the skin screen, opened with its button
#   hidden      the window unmapped (as minimised)
# With IDLE_SHOTS=DIR it saves a screenshot of the screen at the start of each phase there.
set -euo pipefail
cd "$(dirname "$0")/../.."
bin=build/release/bayline seconds=5 extra=()
while [ $# -gt 0 ]; do
  case "$1" in
    --bin) bin=$2; shift ;;
    --seconds) seconds=$2; shift ;;
    --) shift; extra=("$@"); break ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
# The consent question would stand over every screen at rest: answered for the run where the
# build asks it.
"$bin" --help 2>&1 | grep -q -- --consent && extra=(--consent granted "${extra[@]}")
command -v xdotool >/dev/null || { echo "needs xdotool" >&2; exit 2; }
. tools/perf/common.sh
perf_start idle "$bin"
cc -O2 -shared -fPIC -o "$work/swap_counter.so" tools/perf/swap_counter.c -ldl
perf_xvfb "${IDLE_DISPLAY:-:141}" IDLE_DISPLAY
export SDL_AUDIODRIVER=dummy BAYLINE_LOG=error
LD_PRELOAD="$work/swap_counter.so" SWAP_COUNTER_FILE="$work/swaps" \
  "$bin" --seed 1 --assets "$assets" --data-dir "$work/data" "${extra[@]}" 2>"$work/stderr.txt" &
game=$!
hz=$(getconf CLK_TCK)
swaps() { tr -d ' ' <"$work/swaps" 2>/dev/null || echo 0; }
ticks() { awk '{print $14 + $15}' "$1"; }
measure() {  # name
  [ -n "${IDLE_SHOTS:-}" ] && import -window root "$IDLE_SHOTS/$1.png" 2>/dev/null
  local s0 p0 m0 t0 s1 p1 m1 t1
  s0=$(swaps) p0=$(ticks /proc/$game/stat) m0=$(ticks /proc/$game/task/$game/stat) t0=$(date +%s.%N)
  sleep "$seconds"
  s1=$(swaps) p1=$(ticks /proc/$game/stat) m1=$(ticks /proc/$game/task/$game/stat) t1=$(date +%s.%N)
  awk -v n="$1" -v s=$((s1 - s0)) -v p=$((p1 - p0)) -v m=$((m1 - m0)) -v t0="$t0" -v t1="$t1" -v hz="$hz" \
    'BEGIN { d = t1 - t0; printf "%-10s %8.1f %10.1f %10.1f\n", n, s / d, 100 * p / hz / d, 100 * m / hz / d }'
}
# The window is centred on the 1280x1024 screen: window point (x, y) is screen (x + 370, y + 32).
click() { xdotool mousemove $(( $1 + 370 )) $(( $2 + 32 )) click 1; }
printf '%-10s %8s %10s %10s\n' screen "frames/s" "CPU %" "main %"
sleep 4
measure start
sleep 3
measure play-rest
# A finger on the car, dragging slowly upwards for the whole measurement. The car is found on
# the screen: the red pixels of the window's middle column in its lower half (else y 700).
car=$(import -window root png:- 2>/dev/null | convert - -crop 1x1024+640+0 txt:- 2>/dev/null |
  awk -F'[ ,:()]+' 'NR > 1 && $2 > 500 && $3 > 180 && $4 < 90 && $5 < 90 {s += $2; n++} END {if (n) print int(s / n) - 32}')
car=${car:-700}
xdotool mousemove $(( 270 + 370 )) $(( car + 32 )) mousedown 1
( for i in $(seq 1 $(( seconds * 20 ))); do xdotool mousemove $(( 270 + 370 )) $(( car - i * 2 + 32 )); sleep 0.05; done ) &
mover=$!
measure drawing
wait "$mover" || true
xdotool mouseup 1
sleep 6  # the car drives its line and parks; the level-clear sequence runs
click 100 900 >/dev/null 2>&1 || true
sleep 4
win=$(xdotool search --name "Bay Line" | head -1)
click 270 850  # "Skins"
sleep 3
measure skin
xdotool windowunmap "$win"
sleep 1
measure hidden
xdotool windowmap "$win"
sleep 1
kill "$game" 2>/dev/null || true
wait "$game" 2>/dev/null || true
game=""
