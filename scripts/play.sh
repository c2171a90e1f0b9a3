#!/usr/bin/env bash
# Installs what is missing, builds and plays. Without a display it runs headless.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target bayline
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  # No display: the game plays its first levels by itself and leaves a picture of the last frame.
  echo "no display: playing 5 levels headless; the last frame goes to bayline-headless.png"
  BAYLINE_LOG="${BAYLINE_LOG:-warning}" ./build/release/bayline --headless --autoplay 5 \
    --data-dir "${TMPDIR:-/tmp}/bayline-headless" --events "${TMPDIR:-/tmp}/bayline-headless-events.jsonl" \
    --screenshot bayline-headless.png "$@"
  echo "levels cleared: $(grep -c '"level_clear"' "${TMPDIR:-/tmp}/bayline-headless-events.jsonl")"
  exit 0
fi
exec ./build/release/bayline "$@"
