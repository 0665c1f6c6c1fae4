#!/usr/bin/env bash
# A bounded fuzz run of the whole expansion path (fuzz/: both bridge families and the Cargo
# package's glue backend): builds the libFuzzer target with
# clang, ASan and UBSan, replays the kept regression inputs, then fuzzes from seeds made of
# the test cases for SECONDS (default 90) on every core. A failing input is left in
# DIR/artifacts; keep it in fuzz/regressions/ once it is fixed.
# Usage: scripts/fuzz-smoke.sh [SECONDS] [DIR]    (DIR defaults to REPO/build-fuzz)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-90}
dir=${2:-$repo/build-fuzz}
# The fuzzer runs inside DIR, so every path below must be absolute.
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
jobs=$(nproc)
fuzzer=$dir/fuzz/quarvex_fuzz_expand

# Optimised, but with the assertions (no NDEBUG): the token buffer's bounds check stops a read
# past a level at once, where the address sanitizer sees it only at the end of an allocation.
CC=clang CXX=clang++ cmake -S "$repo" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g" -DQUARVEX_PLUGIN=OFF -DQUARVEX_TESTS=OFF \
  -DQUARVEX_ASSERTS=ON -DQUARVEX_SANITIZE=fuzzer-no-link,address,undefined >/dev/null
ninja -C "$dir" -j "$jobs" quarvex_fuzz_expand

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
if ! "$fuzzer" -runs=0 "$repo"/fuzz/regressions/* >"$dir/replay.log" 2>&1; then
  echo "fuzz smoke: a kept regression input fails:"
  grep -A8 'ERROR\|check failed\|Running:' "$dir/replay.log" | tail -n 30
  exit 1
fi

rm -rf "$dir/seeds" "$dir/artifacts" "$dir"/fuzz-*.log
mkdir -p "$dir/corpus" "$dir/artifacts"
python3 "$repo/fuzz/make_seeds.py" "$repo" "$dir/seeds"
status=0
(cd "$dir" && "$fuzzer" -jobs="$jobs" -workers="$jobs" -max_total_time="$seconds" \
  -max_len=4096 -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$dir/artifacts/" \
  -print_final_stats=1 "$dir/corpus" "$dir/seeds" "$repo/fuzz/regressions" \
  >/dev/null 2>&1) || status=$?

runs=$(grep -h 'stat::number_of_executed_units' "$dir"/fuzz-*.log | awk '{s += $2} END {print s + 0}')
echo "fuzz smoke: $runs inputs run in ${seconds}s on $jobs jobs"
if compgen -G "$dir/artifacts/*" >/dev/null || [[ $status != 0 ]]; then
  echo "fuzz smoke: failing inputs:" "$dir"/artifacts/*
  grep -h -A3 'ERROR\|check failed' "$dir"/fuzz-*.log | head -n 40
  exit 1
fi
