#!/usr/bin/env bash
# Time from exec to the first presented frame, in a window under its own Xvfb.
#
#   tools/perf/first_frame.sh [RUNS] [--bin PATH]
#
# Runs the game RUNS times (default 9) from a fresh data folder each time, with
# tools/perf/swap_counter.c preloaded to note the first SDL_GL_SwapWindow, and prints each time
# and the median in milliseconds.
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=9 bin=build/release/bayline
while [ $# -gt 0 ]; do
  case "$1" in
    --bin) bin=$2; shift ;;
    *) runs=$1 ;;
  esac
  shift
done
. tools/perf/common.sh
perf_start first "$bin"
cc -O2 -shared -fPIC -o "$work/swap_counter.so" tools/perf/swap_counter.c -ldl
perf_xvfb "${FIRST_FRAME_DISPLAY:-:143}" FIRST_FRAME_DISPLAY
export SDL_AUDIODRIVER=dummy BAYLINE_LOG=error
times=()
for i in $(seq 1 "$runs"); do
  rm -rf "$work/data" "$work/err"
  start=$(date +%s%N)
  LD_PRELOAD="$work/swap_counter.so" "$bin" --seed 1 --assets "$assets" --data-dir "$work/data" 2>"$work/err" &
  pid=$!
  for _ in $(seq 1 200); do grep -q "first frame presented" "$work/err" 2>/dev/null && break; sleep 0.05; done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  at=$(sed -n 's/.*first frame presented at \([0-9]*\).*/\1/p' "$work/err" | head -1)
  [ -n "$at" ] || { echo "run $i: no frame presented" >&2; continue; }
  times+=($(( (at - start) / 1000000 )))
done
echo "first frame (ms): ${times[*]}"
printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR] = $1} END {print "median: " a[int((NR + 1) / 2)] " ms"}'
