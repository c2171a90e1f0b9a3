#!/usr/bin/env bash
# Plays N levels (default 1000) headless by drawing their hint lines, under the asan preset
# (address and undefined-behaviour sanitizers, leak check at exit), from a fresh data folder.
# Prints the resident memory once the first level is up and at the end, and the peak.
# ASan keeps freed memory in quarantine (up to 256 MB by default), so some early growth is the
# sanitizer's and not the game's.
set -euo pipefail
cd "$(dirname "$0")/.."
levels=${1:-1000}
jobs=$(nproc)
[ "$jobs" -gt 6 ] && jobs=6
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs" --target bayline >/dev/null
work=$(mktemp -d "${TMPDIR:-/tmp}/bayline-soak.XXXXXX")
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy BAYLINE_LOG=error
export LSAN_OPTIONS=suppressions=$PWD/tests/sanitizers/lsan.supp
start=$(date +%s)
build/asan/bayline --headless --autoplay "$levels" --seed 1 --data-dir "$work/data" --events "$work/events.jsonl" \
  2>"$work/stderr.txt" &
pid=$!
rss() { sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$pid/status" 2>/dev/null || true; }
first="" last="" peak=""
while kill -0 "$pid" 2>/dev/null; do
  now=$(rss)
  if [ -n "$now" ]; then
    # The first sample after the first level has started.
    if [ -z "$first" ] && grep -q '"event":"level_start"' "$work/events.jsonl" 2>/dev/null; then first=$now; fi
    last=$now
    peak=$(sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$pid/status" 2>/dev/null || echo "$peak")
  fi
  sleep 0.5
done
rc=0
wait "$pid" || rc=$?
secs=$(( $(date +%s) - start ))
cleared=$(grep -c '"event":"level_clear"' "$work/events.jsonl" || true)
echo "levels cleared: $cleared of $levels in ${secs} s (exit $rc)"
echo "RSS at the first level: $(( ${first:-0} / 1024 )) MB; at the end: $(( ${last:-0} / 1024 )) MB; peak: $(( ${peak:-0} / 1024 )) MB"
if [ "$rc" -ne 0 ]; then
  grep -m 5 -E 'ERROR|SUMMARY|error' "$work/stderr.txt" | sed 's/^/    /' || true
  exit 1
fi
