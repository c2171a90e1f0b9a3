#!/usr/bin/env bash
# Memory over a long run: plays N levels (default 3000) by drawing their hint lines and prints
# the resident memory, the main heap and the game's own heap at ten points along the way, from a
# fresh data folder.
#
#   tools/perf/memory_over_levels.sh [N] [--window] [--bin PATH] [-- extra bayline options]
#
# Headless by default (fixed 1/60 s frames as fast as the CPU goes). --window plays in a window
# on its own Xvfb (display :97 unless $MEMORY_DISPLAY says otherwise) with --fixed-frames: the
# same fixed frames as fast as the machine goes, each frame that changed drawn. A smaller window
# draws faster: `-- --size 270x480`. A build without --fixed-frames plays the window in real time.
# "heap" is the Rss of the [heap] mapping: the main thread's malloc arena, where the game's own
# objects live (Mesa's rasteriser threads use arenas of their own, counted only in RSS; its
# main-thread allocations land here too). "ours" is the game's own heap through its operator new
# (--heap-log, app/heap_usage.h), apart from the GL driver's; "n/a" for a build without it.
set -euo pipefail
cd "$(dirname "$0")/../.."
levels=3000 window=0 bin=build/release/bayline extra=()
while [ $# -gt 0 ]; do
  case "$1" in
    --window) window=1 ;;
    --bin) bin=$2; shift ;;
    --) shift; extra=("$@"); break ;;
    *) levels=$1 ;;
  esac
  shift
done
. tools/perf/common.sh
perf_start memory "$bin"
export BAYLINE_LOG=${BAYLINE_LOG:-error} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
help=$("$bin" --help 2>&1 || true)
mode=(--headless)
if [ "$window" = 1 ]; then
  perf_xvfb "${MEMORY_DISPLAY:-:97}" MEMORY_DISPLAY
  mode=()
  if grep -q -- --fixed-frames <<<"$help"; then mode=(--fixed-frames)
  else echo "this build has no --fixed-frames: the window plays in real time" >&2; fi
fi
heaplog=()
grep -q -- --heap-log <<<"$help" && heaplog=(--heap-log "$work/heap.jsonl")
"$bin" "${mode[@]}" --autoplay "$levels" --seed 1 --assets "$assets" --data-dir "$work/data" \
  --events "$work/events.jsonl" "${heaplog[@]}" "${extra[@]}" 2>"$work/stderr.txt" &
game=$!
start=$(date +%s.%N)
kb() { sed -n "s/^$1:[[:space:]]*\([0-9]*\) kB/\1/p" "/proc/$game/status" 2>/dev/null || true; }
heap() { awk '/\[heap\]/{h=1;next} h&&/^Rss:/{print $2; exit}' "/proc/$game/smaps" 2>/dev/null || true; }
ours() {  # the game's own heap in MiB from the heap log's last line
  [ ${#heaplog[@]} -gt 0 ] || { echo n/a; return; }
  tail -n 1 "$work/heap.jsonl" 2>/dev/null | sed -n 's/.*"ours":\([0-9]*\).*/\1/p' |
    awk '{printf "%.1f", $1 / 1048576} END {if (NR == 0) printf "n/a"}'
}
printf '%8s %8s %10s %10s %10s\n' levels seconds "RSS MiB" "heap MiB" "ours MiB"
next=1 step=$(( levels / 10 )); [ "$step" -lt 1 ] && step=1
while kill -0 "$game" 2>/dev/null; do
  done_levels=$(grep -c '"event":"level_clear"' "$work/events.jsonl" 2>/dev/null || true)
  done_levels=${done_levels:-0}
  if [ "$done_levels" -ge "$next" ]; then
    rss=$(kb VmRSS) h=$(heap)
    if [ -n "$rss" ]; then
      printf '%8d %8.0f %10.1f %10.1f %10s\n' "$done_levels" "$(echo "$(date +%s.%N) - $start" | bc)" \
        "$(echo "${rss:-0} / 1024" | bc -l)" "$(echo "${h:-0} / 1024" | bc -l)" "$(ours)"
    fi
    while [ "$next" -le "$done_levels" ]; do next=$(( next == 1 ? step : next + step )); done
  fi
  sleep 0.2
done
rc=0
wait "$game" || rc=$?
game=""
cleared=$(grep -c '"event":"level_clear"' "$work/events.jsonl" || true)
echo "cleared $cleared of $levels levels (exit $rc)"
[ "$rc" -eq 0 ] || { tail -5 "$work/stderr.txt" >&2; exit 1; }
