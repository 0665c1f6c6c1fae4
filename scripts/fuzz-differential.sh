#!/usr/bin/env bash
# The differential fuzz run: builds the libFuzzer target that expands every input with the
# library and with the previous parser (fuzz/previous_syntax/) on both bridge families, with
# clang, ASan and UBSan; replays the kept regression inputs, then fuzzes from seeds made of the
# test cases for SECONDS (default 3600) on JOBS workers (default: half the cores). A failing
# input is left in DIR/artifacts; keep it in fuzz/regressions/ once it is fixed.
# Usage: scripts/fuzz-differential.sh [SECONDS] [DIR] [JOBS]   (DIR: REPO/build-fuzz)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-3600}
dir=${2:-$repo/build-fuzz}
jobs=${3:-$(( ($(nproc) + 1) / 2 ))}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
fuzzer=$dir/fuzz/quarvex_fuzz_differential

CC=clang CXX=clang++ cmake -S "$repo" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUARVEX_PLUGIN=OFF -DQUARVEX_TESTS=OFF \
  -DQUARVEX_SANITIZE=fuzzer-no-link,address,undefined >/dev/null
ninja -C "$dir" -j "$jobs" quarvex_fuzz_differential

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
if ! "$fuzzer" -runs=0 "$repo"/fuzz/regressions/* >"$dir/differential-replay.log" 2>&1; then
  echo "fuzz differential: a kept regression input fails:"
  grep -A8 'ERROR\|check failed\|Running:' "$dir/differential-replay.log" | tail -n 30
  exit 1
fi

work=$dir/differential
rm -rf "$work/seeds" "$work/artifacts" "$work"/fuzz-*.log
mkdir -p "$work/corpus" "$work/artifacts"
python3 "$repo/fuzz/make_seeds.py" "$repo" "$work/seeds"
status=0
(cd "$work" && "$fuzzer" -jobs="$jobs" -workers="$jobs" -max_total_time="$seconds" \
  -max_len=4096 -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$work/artifacts/" \
  -print_final_stats=1 "$work/corpus" "$work/seeds" "$repo/fuzz/regressions" \
  >/dev/null 2>&1) || status=$?

runs=$(grep -h 'stat::number_of_executed_units' "$work"/fuzz-*.log | awk '{s += $2} END {print s + 0}')
echo "fuzz differential: $runs inputs run in ${seconds}s on $jobs jobs"
if compgen -G "$work/artifacts/*" >/dev/null || [[ $status != 0 ]]; then
  echo "fuzz differential: failing inputs:" "$work"/artifacts/*
  grep -h -A3 'ERROR\|check failed' "$work"/fuzz-*.log | head -n 40
  exit 1
fi
