#!/usr/bin/env bash
# Memory over a long run: plays N levels (default 3000) by drawing their hint lines and prints
# the resident memory and the main heap at ten points along the way, from a fresh data folder.
#
#   tools/perf/memory_over_levels.sh [N] [--window] [--bin PATH] [-- extra bayline options]
#
# Headless by default (fixed 1/60 s frames as fast as the CPU goes). --window plays in a window
# instead (in real time: give it a display, e.g. Xvfb :99 and DISPLAY=:99, and a smaller N).
# "heap" is the Rss of the [heap] mapping: the main thread's malloc arena, where the game's own
# objects live (Mesa's rasteriser threads use arenas of their own, counted only in RSS).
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
[ -x "$bin" ] || { echo "no executable at $bin (build the release preset first)" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/bayline-memory.XXXXXX")
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
export BAYLINE_LOG=${BAYLINE_LOG:-error} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
mode=(--headless)
[ "$window" = 1 ] && mode=()
"$bin" "${mode[@]}" --autoplay "$levels" --seed 1 --assets "$PWD/assets" --data-dir "$work/data" \
  --events "$work/events.jsonl" "${extra[@]}" 2>"$work/stderr.txt" &
pid=$!
start=$(date +%s.%N)
kb() { sed -n "s/^$1:[[:space:]]*\([0-9]*\) kB/\1/p" "/proc/$pid/status" 2>/dev/null || true; }
heap() { awk '/\[heap\]/{h=1;next} h&&/^Rss:/{print $2; exit}' "/proc/$pid/smaps" 2>/dev/null || true; }
printf '%8s %8s %10s %10s\n' levels seconds "RSS MiB" "heap MiB"
next=1 step=$(( levels / 10 )); [ "$step" -lt 1 ] && step=1
while kill -0 "$pid" 2>/dev/null; do
  done_levels=$(grep -c '"event":"level_clear"' "$work/events.jsonl" 2>/dev/null || true)
  done_levels=${done_levels:-0}
  if [ "$done_levels" -ge "$next" ]; then
    rss=$(kb VmRSS) h=$(heap)
    if [ -n "$rss" ]; then
      printf '%8d %8.0f %10.1f %10.1f\n' "$done_levels" "$(echo "$(date +%s.%N) - $start" | bc)" \
        "$(echo "${rss:-0} / 1024" | bc -l)" "$(echo "${h:-0} / 1024" | bc -l)"
    fi
    while [ "$next" -le "$done_levels" ]; do next=$(( next == 1 ? step : next + step )); done
  fi
  sleep 0.2
done
rc=0
wait "$pid" || rc=$?
cleared=$(grep -c '"event":"level_clear"' "$work/events.jsonl" || true)
echo "cleared $cleared of $levels levels (exit $rc)"
[ "$rc" -eq 0 ] || { tail -5 "$work/stderr.txt" >&2; exit 1; }
