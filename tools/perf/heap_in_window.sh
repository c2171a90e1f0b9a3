#!/usr/bin/env bash
# The game's own heap in a window, apart from the GL driver's: plays N levels (default 10) by
# drawing their hint lines, in a window on its own Xvfb, and prints once every 10 s of play the
# resident memory, what malloc holds in all (the driver's and ours), and the game's own heap
# (the bytes held through its operator new; see app/heap_usage.h), then the peaks.
#
#   tools/perf/heap_in_window.sh [N] [--bin PATH] [-- extra bayline options]
#
# Xvfb runs on display :98 unless $HEAP_DISPLAY says otherwise. The game plays in real time,
# about 10 s a level.
set -euo pipefail
cd "$(dirname "$0")/../.."
levels=10 bin=build/release/bayline extra=()
while [ $# -gt 0 ]; do
  case "$1" in
    --bin) bin=$2; shift ;;
    --) shift; extra=("$@"); break ;;
    *) levels=$1 ;;
  esac
  shift
done
. tools/perf/common.sh
perf_start heap "$bin"
perf_xvfb "${HEAP_DISPLAY:-:98}" HEAP_DISPLAY
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} BAYLINE_LOG=${BAYLINE_LOG:-error}
rc=0
"$bin" --autoplay "$levels" --seed 1 --assets "$assets" --data-dir "$work/data" --events "$work/events.jsonl" \
  --heap-log "$work/heap.jsonl" "${extra[@]}" 2>"$work/stderr.txt" || rc=$?
cleared=$(grep -c '"event":"level_clear"' "$work/events.jsonl" || true)
python3 - "$work/heap.jsonl" <<'PY'
import json, sys
rows = [json.loads(line) for line in open(sys.argv[1]) if line.strip()]
mib = lambda b: b / 2**20
print(f"{'seconds':>8} {'RSS MiB':>9} {'malloc MiB':>11} {'ours MiB':>9}")
for r in rows[::10] + rows[-1:]:
    print(f"{r['t']:8.0f} {mib(r['rss']):9.1f} {mib(r['malloc']):11.1f} {mib(r['ours']):9.1f}")
print(f"peak: RSS {mib(max(r['rss'] for r in rows)):.1f} MiB, malloc {mib(max(r['malloc'] for r in rows)):.1f} MiB, "
      f"ours {mib(max(r['ours_peak'] for r in rows)):.1f} MiB")
PY
echo "cleared $cleared of $levels levels (exit $rc)"
[ "$rc" -eq 0 ] || { tail -5 "$work/stderr.txt" >&2; exit 1; }
