#!/usr/bin/env bash
# Runs the simulated-compiler test suite under AddressSanitizer with UndefinedBehaviorSanitizer,
# and the concurrency tests under ThreadSanitizer, each in a build directory of its own
# (PREFIX-asan, PREFIX-tsan). Any sanitizer report fails the run.
# Usage: scripts/sanitize.sh [address|thread|all] [PREFIX]    (defaults: all, REPO/build)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
which=${1:-all}
prefix=${2:-$repo/build}
jobs=$(nproc)

# The tests that run against the simulated compiler (no real compiler, no fetched data).
simulated='^(host|syntax|src|simhost|robustness|tools)\.'
# Left out: a test that leaks a buffer on purpose, to see the simulated compiler notice.
leaks_on_purpose='^simhost\.Call\.LeakedAndDoublyFreedBuffersAreFaults$'
# The tests with threads: concurrent and nested calls, the once-guard of the report filter.
concurrent='^(robustness\.Concurrency|src\..*(RunFunction|PanicFilter))'

build() {  # DIR SANITIZERS TARGETS...
  local dir=$1 sanitizers=$2
  shift 2
  # -O1 and line tables only: the sanitizers' own advice, and half the build time of -O2 -g.
  # The engine's asserts stay in: they catch what the sanitizers do not.
  cmake -S "$repo" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS="-O1 -g1" \
    -DQUARVEX_PLUGIN=OFF -DQUARVEX_SANITIZE="$sanitizers" -DQUARVEX_ASSERTS=ON >/dev/null
  ninja -C "$dir" -j "$jobs" "$@"
}

status=0
if [[ $which == address || $which == all ]]; then
  build "$prefix-asan" address,undefined host_tests syntax_tests src_tests simhost_tests \
    robustness_tests robustness_concurrency_tests robustness_memory_tests quarvex-expand \
    quarvex-coverage coverage_tool_tests
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$prefix-asan" -R "$simulated" -E "$leaks_on_purpose" --output-on-failure \
    -j "$jobs" || status=1
fi

if [[ $which == thread || $which == all ]]; then
  build "$prefix-tsan" thread robustness_concurrency_tests src_tests
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    ctest --test-dir "$prefix-tsan" -R "$concurrent" --output-on-failure -j "$jobs" || status=1
fi
exit $status
