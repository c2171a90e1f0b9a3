#!/usr/bin/env bash
# A long headless run asked to stop by SIGTERM ends with status 0, and every level it cleared is
# in the saved player record.
#   stop_signal_saves.sh path/to/bayline scratch/dir
set -u
bayline=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy BAYLINE_LOG=error
record="$work/data/bl-user-prod"
progress() { grep -o '"_levelCompleteCount":[0-9]*' "$record" 2>/dev/null | cut -d: -f2; }

"$bayline" --headless --data-dir "$work/data" --seed 1 --autoplay 100000 --events "$work/events.jsonl" &
pid=$!
# Let it clear a few levels (each clear is saved at once), at most a minute.
for _ in $(seq 600); do
  p=$(progress)
  [ "${p:-0}" -ge 3 ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -TERM "$pid"
wait "$pid"
rc=$?
if [ "$rc" -ne 0 ]; then
  echo "exit status $rc after SIGTERM, expected 0"
  exit 1
fi
saved=$(progress)
clears=$(grep -c '"event":"level_clear"' "$work/events.jsonl")
echo "stopped after $clears clears; the record holds $saved"
if [ "${saved:-0}" -lt 3 ] || [ "$saved" -ne "$clears" ]; then
  echo "the saved progress ($saved) is not the number of clears ($clears)"
  exit 1
fi
