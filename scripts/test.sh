#!/usr/bin/env bash
# Runs every test: unpacks the project's real compilers, builds the library and the tests,
# and runs them with ctest. Usage: scripts/test.sh [BUILD_DIR]
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build}
jobs=$(nproc)

"$repo/scripts/fetch-toolchains.sh" "$build/toolchains"
"$repo/scripts/fetch-corpus.sh" "$build/corpus"
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUARVEX_TOOLCHAINS_DIR="$build/toolchains"
ninja -C "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs"
