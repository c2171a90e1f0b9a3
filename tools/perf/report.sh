#!/usr/bin/env bash
# Every performance figure of one or more builds in one run, side by side: it runs the other
# scripts of tools/perf and the allocation benchmark for each executable and prints one table.
#
#   tools/perf/report.sh [--bin PATH]... [--levels N] [--window-levels M]
#
# Default --bin build/release/bayline. Per build: frames presented per second and CPU on the
# screens at rest and hidden (idle_frames.sh), exec to the first frame (first_frame.sh, median
# of 9), resident memory and main heap at the start and the end of N headless autoplayed levels
# (memory_over_levels.sh, default 300), the game's own heap in a window over M levels
# (heap_in_window.sh, default 10, real time), and allocations per frame at rest, drawing a line
# and driving (bench_allocations beside the executable). What a build lacks (--heap-log,
# bench_allocations) shows as n/a; a script that failed shows "fail" (its output is kept in
# the folder named at the end).
#
# Each script starts its own Xvfb; the displays are :241-:243 and :198 here so a report does not
# meet another script's run (override with IDLE_DISPLAY, FIRST_FRAME_DISPLAY, HEAP_DISPLAY).
set -uo pipefail
cd "$(dirname "$0")/../.."
bins=() levels=300 window_levels=10
while [ $# -gt 0 ]; do
  case "$1" in
    --bin) bins+=("$2"); shift ;;
    --levels) levels=$2; shift ;;
    --window-levels) window_levels=$2; shift ;;
    *) echo "unknown option $1 (see the top of $0)" >&2; exit 2 ;;
  esac
  shift
done
[ ${#bins[@]} -gt 0 ] || bins=(build/release/bayline)
for b in "${bins[@]}"; do [ -x "$b" ] || { echo "no executable at $b" >&2; exit 2; }; done
out=$(mktemp -d "${TMPDIR:-/tmp}/bayline-report.XXXXXX")
export IDLE_DISPLAY=${IDLE_DISPLAY:-:241} FIRST_FRAME_DISPLAY=${FIRST_FRAME_DISPLAY:-:243}
export HEAP_DISPLAY=${HEAP_DISPLAY:-:198}

# Figures are kept as "key value" lines in $out/<build index>.txt.
put() { echo "$2 $3" >>"$out/$1.txt"; }
get() { awk -v k="$2" '$1 == k {print $2; found = 1} END {if (!found) print "fail"}' "$out/$1.txt"; }

measure() {  # index bin
  local i=$1 bin=$2 dir bench help
  : >"$out/$i.txt"
  dir=$(dirname "$bin")
  help=$("$bin" --help 2>&1 || true)
  echo "[$i] $bin: idle frames" >&2
  tools/perf/idle_frames.sh --bin "$bin" >"$out/$i.idle" 2>&1
  for screen in start play-rest drawing skin hidden; do
    read -r fps cpu < <(awk -v s="$screen" '$1 == s {print $2, $3}' "$out/$i.idle")
    put "$i" "fps.$screen" "${fps:-fail}"
    put "$i" "cpu.$screen" "${cpu:-fail}"
  done
  echo "[$i] $bin: first frame" >&2
  tools/perf/first_frame.sh --bin "$bin" >"$out/$i.first" 2>&1
  put "$i" first "$(sed -n 's/^median: \([0-9]*\) ms/\1/p' "$out/$i.first")"
  echo "[$i] $bin: memory over $levels headless levels" >&2
  tools/perf/memory_over_levels.sh "$levels" --bin "$bin" >"$out/$i.memory" 2>&1
  # The rows of figures: levels seconds RSS heap ours.
  awk '$1 ~ /^[0-9]+$/ && NF == 5' "$out/$i.memory" >"$out/$i.memrows"
  if grep -q "exit 0)" "$out/$i.memory" && [ -s "$out/$i.memrows" ]; then
    read -r l0 _ r0 h0 _ < <(head -1 "$out/$i.memrows")
    read -r l1 s1 r1 h1 _ < <(tail -1 "$out/$i.memrows")
    put "$i" mem.first "$l0" ; put "$i" mem.last "$l1"; put "$i" mem.seconds "$s1"
    put "$i" rss.start "$r0"; put "$i" rss.end "$r1"; put "$i" heap.start "$h0"; put "$i" heap.end "$h1"
  fi
  if grep -q -- --heap-log <<<"$help"; then
    echo "[$i] $bin: heap in a window over $window_levels levels" >&2
    tools/perf/heap_in_window.sh "$window_levels" --bin "$bin" >"$out/$i.heap" 2>&1
    read -r prss pmalloc pours < <(sed -n 's/^peak: RSS \([0-9.]*\) MiB, malloc \([0-9.]*\) MiB, ours \([0-9.]*\) MiB/\1 \2 \3/p' "$out/$i.heap")
    last=$(awk '$1 ~ /^[0-9]+$/ && NF == 4 {v = $4} END {print v}' "$out/$i.heap")
    put "$i" win.rss "${prss:-fail}"; put "$i" win.malloc "${pmalloc:-fail}"
    put "$i" win.ours "${pours:-fail}"; put "$i" win.ours_end "${last:-fail}"
  else
    for k in win.rss win.malloc win.ours win.ours_end; do put "$i" "$k" n/a; done
  fi
  bench=$dir/bench_allocations
  if [ -x "$bench" ]; then
    echo "[$i] $bench" >&2
    SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy BAYLINE_LOG=error \
      "$bench" --benchmark_format=json >"$out/$i.bench" 2>"$out/$i.bench.err"
    python3 - "$out/$i.bench" >>"$out/$i.txt" <<'PY'
import json, sys
try:
    runs = {b["name"].split("/")[0]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
except (OSError, ValueError, KeyError):
    runs = {}
for key, name in (("rest", "BM_FrameSteadyHeadless"), ("drawing", "BM_FrameDrawingALine"),
                  ("driving", "BM_FrameDrivingEightCars"), ("autoplay", "BM_FramesOfAutoplay")):
    b = runs.get(name, {})
    for field, counter in (("logic", "allocs/frame"), ("draw", "draw_allocs/frame")):
        value = b.get(counter)
        text = "fail" if not b else "n/a" if value is None else f"{value:.2f}"
        print(f"alloc.{key}.{field} {text}")
PY
  else
    for key in rest drawing driving autoplay; do
      put "$i" "alloc.$key.logic" n/a; put "$i" "alloc.$key.draw" n/a
    done
  fi
}

for i in "${!bins[@]}"; do measure "$i" "${bins[$i]}"; done

row() {  # label key
  printf '%-44s' "$1"
  for i in "${!bins[@]}"; do printf ' %12s' "$(get "$i" "$2")"; done
  printf '\n'
}
echo
for i in "${!bins[@]}"; do echo "build $((i + 1)): ${bins[$i]} ($(cd "$(dirname "${bins[$i]}")" && git log -1 --format=%h 2>/dev/null || echo '?'))"; done
printf '%-44s' ""
for i in "${!bins[@]}"; do printf ' %12s' "build $((i + 1))"; done
printf '\n'
row "frames/s at rest: first level at start" fps.start
row "frames/s at rest: first level later" fps.play-rest
row "frames/s at rest: skin screen" fps.skin
row "frames/s drawing a line" fps.drawing
row "frames/s hidden" fps.hidden
row "CPU % at rest: first level at start" cpu.start
row "CPU % at rest: first level later" cpu.play-rest
row "CPU % at rest: skin screen" cpu.skin
row "CPU % drawing a line" cpu.drawing
row "CPU % hidden" cpu.hidden
row "first frame, median of 9 (ms)" first
row "headless: levels at first / last point" mem.first
row "" mem.last
row "headless: seconds to the last point" mem.seconds
row "headless: RSS MiB at first point" rss.start
row "headless: RSS MiB at last point" rss.end
row "headless: [heap] MiB at first point" heap.start
row "headless: [heap] MiB at last point" heap.end
row "window, $window_levels levels: peak RSS MiB" win.rss
row "window: peak malloc MiB (ours + driver)" win.malloc
row "window: peak own heap MiB" win.ours
row "window: own heap MiB at the end" win.ours_end
row "allocs/frame at rest (logic)" alloc.rest.logic
row "allocs/frame at rest (draw)" alloc.rest.draw
row "allocs/frame drawing a line (logic)" alloc.drawing.logic
row "allocs/frame drawing a line (draw)" alloc.drawing.draw
row "allocs/frame eight cars driving (logic)" alloc.driving.logic
row "allocs/frame eight cars driving (draw)" alloc.driving.draw
row "allocs/frame over five autoplayed levels" alloc.autoplay.logic
echo "(each script's output: $out)"
