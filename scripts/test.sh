#!/usr/bin/env bash
# Runs every test: unpacks the project's real compilers, builds the library and the tests,
# and runs them with ctest. Usage: scripts/test.sh [BUILD_DIR]
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build}
jobs=$(nproc)

# The Cargo package's one build dependency, cc, from Debian's crate registry: the Cargo tests
# resolve it there, offline.
if ! dpkg -s librust-cc-dev 'librust-cc+jobserver-dev' >/dev/null 2>&1; then
  if [[ $(id -u) == 0 ]]; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq librust-cc-dev 'librust-cc+jobserver-dev' >/dev/null
  else
    echo "test.sh: install librust-cc-dev and librust-cc+jobserver-dev for the Cargo tests" >&2
  fi
fi
"$repo/scripts/fetch-toolchains.sh" "$build/toolchains"
"$repo/scripts/fetch-corpus.sh" "$build/corpus"
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUARVEX_TOOLCHAINS_DIR="$build/toolchains"
ninja -C "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs"
