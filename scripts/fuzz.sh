#!/usr/bin/env bash
# Builds the loader fuzz targets (the fuzz preset: libFuzzer with the address and
# undefined-behaviour sanitizers) and runs each for SECONDS seconds (default 60), starting from
# its seed corpus in fuzz/corpus/<target>/. Prints one line per target: runs, crashes. New inputs
# and crash reproducers go to build/fuzz/runs/<target>/, never into the committed seeds. Exits 1
# when any target crashed.
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-60}
jobs=$(nproc)
[ "$jobs" -gt 6 ] && jobs=6
cmake --preset fuzz >/dev/null
if ! cmake --build --preset fuzz -j "$jobs" >build-fuzz.log 2>&1; then
  tail -n 40 build-fuzz.log
  exit 2
fi
rm -f build-fuzz.log
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
failed=0
for src in fuzz/*.cpp; do
  name=$(basename "$src" .cpp)
  runs_dir=build/fuzz/runs/$name
  rm -rf "$runs_dir"
  mkdir -p "$runs_dir/corpus"
  seeds=fuzz/corpus/$name
  [ -d "$seeds" ] || seeds=""
  log=$runs_dir/log.txt
  rc=0
  build/fuzz/fuzz/fuzz_"$name" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$runs_dir/" "$runs_dir/corpus" $seeds >"$log" 2>&1 || rc=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  crashes=$(find "$runs_dir" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'timeout-*' -o -name 'oom-*' -o -name 'leak-*' \) | wc -l)
  # A run that stopped without a reproducer (a crash while loading the seeds, say) counts too.
  if [ "$rc" -ne 0 ] && [ "$crashes" -eq 0 ]; then crashes=1; fi
  printf '%-24s runs %10s  crashes %d\n' "$name" "${runs:-0}" "$crashes"
  if [ "$crashes" -ne 0 ]; then
    failed=1
    grep -m 3 -E 'ERROR|SUMMARY|fuzz:' "$log" | sed 's/^/    /' || true
  fi
done
exit $failed
