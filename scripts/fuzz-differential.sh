#!/usr/bin/env bash
# The differential fuzz run: builds the libFuzzer target that expands every input with the
# library and with a baseline revision of it (BASELINE, a git revision, default e70d4d9: the
# parser after its speed work, checked against the one before it) on both bridge families,
# with clang, ASan and UBSan; replays the kept regression inputs, then fuzzes from seeds made of
# the test cases for SECONDS (default 3600) on JOBS workers (default: half the cores). A failing
# input is left in DIR/artifacts; keep it in fuzz/regressions/ once it is fixed.
# Usage: scripts/fuzz-differential.sh [SECONDS] [DIR] [JOBS] [BASELINE]   (DIR: REPO/build-fuzz)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-3600}
dir=${2:-$repo/build-fuzz}
jobs=${3:-$(( ($(nproc) + 1) / 2 ))}
baseline=${4:-e70d4d9}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
fuzzer=$dir/fuzz/quarvex_fuzz_differential
flags=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARVEX_PLUGIN=OFF -DQUARVEX_TESTS=OFF
  -DQUARVEX_TOOLS=OFF -DQUARVEX_BENCH=OFF -DQUARVEX_SANITIZE=fuzzer-no-link,address,undefined)

# The baseline's sources, taken from git on demand, built with the same compiler and flags.
commit=$(git -C "$repo" rev-parse --verify "$baseline^{commit}")
base_src=$dir/baseline/$commit/source
base_build=$dir/baseline/$commit/build
if [[ ! -f $base_src/CMakeLists.txt ]]; then
  rm -rf "$base_src"
  mkdir -p "$base_src"
  git -C "$repo" archive "$commit" | tar -x -C "$base_src"
fi
CC=clang CXX=clang++ cmake -S "$base_src" -B "$base_build" "${flags[@]}" -DQUARVEX_FUZZ=OFF >/dev/null
base_targets=(quarvex_core)
if ninja -C "$base_build" -t targets all | grep -q '^quarvex_bridge:'; then
  base_targets+=(quarvex_bridge)
fi
ninja -C "$base_build" -j "$jobs" "${base_targets[@]}"

CC=clang CXX=clang++ cmake -S "$repo" -B "$dir" "${flags[@]}" \
  -DQUARVEX_FUZZ_BASELINE_SOURCE="$base_src" -DQUARVEX_FUZZ_BASELINE_BUILD="$base_build" >/dev/null
ninja -C "$dir" -j "$jobs" quarvex_fuzz_differential
echo "fuzz differential: baseline ${commit:0:12} ($baseline)"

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
