#!/usr/bin/env bash
# The checks on the built plug-in file in the build types that scripts/test.sh does not build
# (it builds RelWithDebInfo with ninja): Release and Debug, with the Makefile generator. Only
# the plug-in and the link tests are built.
#
#   scripts/link-checks.sh [BUILD_ROOT]     (default BUILD_ROOT: build/link-checks)
#
# Result: BUILD_ROOT/<type> per build type; fails when a check fails.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
root="${1:-$repo/build/link-checks}"
jobs=$(nproc)
mkdir -p "$root"

for type in Release Debug; do
  dir="$root/$type"
  echo "link-checks: $type in $dir"
  cmake -S "$repo" -B "$dir" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE="$type" >"$dir.configure.log" 2>&1 || {
    cat "$dir.configure.log" >&2
    echo "link-checks: configuring the $type build failed" >&2
    exit 1
  }
  cmake --build "$dir" -j "$jobs" --target quarvex_macros link_tests link_empty_library \
    >"$dir.build.log" 2>&1 || {
    tail -50 "$dir.build.log" >&2
    echo "link-checks: building the $type plug-in failed" >&2
    exit 1
  }
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" -L link -R '^link\.(file\.|elf_file|Declarations)'
done
