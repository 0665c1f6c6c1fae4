#!/usr/bin/env bash
# Builds the plug-in for a supported rustc, then compiles, runs and documents the example
# crate examples/xq with it, and prints the example's expanded code.
#
#   scripts/run-example.sh [BUILD_DIR]     (default BUILD_DIR: build/example in the repository)
#
# The compiler is the rustc on PATH when the plug-in supports its release, otherwise Debian's
# rustc 1.85.0, unpacked by scripts/fetch-toolchains.sh.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$repo/build/example}"
mkdir -p "$build"
build="$(cd "$build" && pwd)"

# Configures and builds the plug-in for the compiler $1 in $2; fails for an unsupported one.
build_plugin() {
  local rustc="$1" dir="$2"
  cmake -S "$repo" -B "$dir" -G Ninja -DQUARVEX_RUSTC="$rustc" -DQUARVEX_TESTS=OFF \
    >"$dir.configure.log" 2>&1 || return 1
  ninja -C "$dir" quarvex_macros >"$dir.build.log" 2>&1 || {
    cat "$dir.build.log" >&2
    echo "run-example: building the plug-in failed" >&2
    exit 1
  }
}

rustc=""
if path_rustc="$(command -v rustc)" && build_plugin "$path_rustc" "$build/plugin-path"; then
  rustc="$path_rustc"
  plugin_dir="$build/plugin-path"
else
  if [[ -n "${path_rustc:-}" ]]; then
    echo "run-example: the plug-in cannot be built for $("$path_rustc" -V 2>&1) (see" \
      "$build/plugin-path.configure.log)" >&2
  fi
  echo "run-example: using Debian's rustc 1.85.0 instead" >&2
  "$repo/scripts/fetch-toolchains.sh" "$repo/build/toolchains" >&2
  rustc="$repo/build/toolchains/rustc-1.85.0/bin-wrap/rustc"
  plugin_dir="$build/plugin-1.85.0"
  build_plugin "$rustc" "$plugin_dir" || {
    cat "$plugin_dir.configure.log" >&2
    exit 1
  }
fi
rustdoc="$(dirname "$rustc")/rustdoc"
plugin="$plugin_dir/libquarvex_macros.so"
out="$build/xq"
mkdir -p "$out"
src="$repo/examples/xq/src"
common=(--edition 2021 --extern "quarvex_macros=$plugin" -L "dependency=$plugin_dir")

echo "== compiler: $("$rustc" -V)"
echo "== plug-in: $plugin"
echo
echo "== expanded code of examples/xq/src/lib.rs"
RUSTC_BOOTSTRAP=1 "$rustc" "${common[@]}" --crate-type lib --crate-name xq \
  -Zunpretty=expanded "$src/lib.rs"
echo

"$rustc" "${common[@]}" --crate-type rlib --crate-name xq --out-dir "$out" "$src/lib.rs"
"$rustc" "${common[@]}" --crate-name xq_demo --extern "xq=$out/libxq.rlib" \
  -o "$out/xq-demo" "$src/main.rs"
echo "== running $out/xq-demo"
"$out/xq-demo"
echo

"$rustdoc" "${common[@]}" --crate-name xq -o "$out/doc" "$src/lib.rs"
echo "== rendered docs: $out/doc/xq/index.html"
