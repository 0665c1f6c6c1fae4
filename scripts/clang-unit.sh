#!/usr/bin/env bash
# Builds everything with clang (Debian's clang++ on libstdc++) and runs the quick suites
# (`ctest -L unit`): the engine, the plug-in of every bridge variant and the tests must build
# with both compilers the README names. Bounded: the build and the run each give up after
# their limit. Usage: scripts/clang-unit.sh [DIR]    (default REPO/build-clang)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$repo/build-clang}
jobs=$(nproc)

CC=clang CXX=clang++ cmake -S "$repo" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUARVEX_TOOLCHAINS_DIR="$repo/build/toolchains" >/dev/null
clang++ --version | head -n 1
timeout 1200 ninja -C "$dir" -j "$jobs"
timeout 600 ctest --test-dir "$dir" -L unit --output-on-failure -j "$jobs" --timeout 120
