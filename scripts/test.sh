#!/usr/bin/env bash
# Installs what is missing, builds the release preset and runs every test, twice over:
#  1. ctest: one process per test;
#  2. each test executable whole in one process, in order and shuffled with three seeds, so a
#     test that depends on what an earlier one left in the process fails here.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
ctest --preset release

# The development build: the debug console and menu exist only there. Only the executable and
# the debug tests are built (the libraries are built again with the console compiled in).
cmake --preset dev >/dev/null
cmake --build --preset dev --target bayline test_debug
ctest --preset dev -R '^(DebugConsoleTest|TapCode|DebugMenuTest|cli_dev_)'

seeds=(1 2 3)
logs=build/release/whole-runs
rm -rf "$logs"
mkdir -p "$logs"

# Runs one executable whole: in its own order ("order") or shuffled with a seed. Quiet when it
# passes; on failure prints the executable, the seed and its failed tests, and keeps the log.
run_whole() {
  local exe=$1 seed=$2
  local log="$LOGS/$(basename "$exe").$seed.log"
  local args=()
  [[ $seed != order ]] && args=(--gtest_shuffle "--gtest_random_seed=$seed")
  if SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 600 "$exe" "${args[@]}" >"$log" 2>&1; then
    rm -f "$log"
    return 0
  fi
  # One printf, so lines of runs failing side by side do not interleave.
  printf 'FAILED: %s, seed %s (log: %s)\n%s\n' "$exe" "$seed" "$log" \
    "$(grep -E '^\[  FAILED  \] [^ ]+ \(' "$log" || tail -n 5 "$log")"
  return 1
}
export -f run_whole
export LOGS=$logs

echo "Each test executable whole, in order and with seeds ${seeds[*]}:"
if find build/release build/dev/test_debug -maxdepth 1 -type f -name 'test_*' -perm -u+x | sort |
  while read -r exe; do for seed in order "${seeds[@]}"; do echo "$exe $seed"; done; done |
  xargs -P "$(nproc)" -n 2 bash -c 'run_whole "$@"' _; then
  echo "All whole-process runs passed."
else
  echo "Some whole-process runs failed (listed above)." >&2
  exit 1
fi
