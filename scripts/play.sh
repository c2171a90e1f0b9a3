#!/usr/bin/env bash
# Installs what is missing, builds and plays. Without a display it runs headless.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target bayline
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "no display: running headless"
  exec ./build/release/bayline --headless --frames 600 "$@"
fi
exec ./build/release/bayline "$@"
