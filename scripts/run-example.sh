#!/usr/bin/env bash
# Builds the plug-in for a supported rustc, then compiles, runs and documents the example
# crate examples/xq with it, and prints the example's expanded code.
#
#   scripts/run-example.sh [BUILD_DIR]     (default BUILD_DIR: build/example in the repository)
#
# The compiler is the rustc on PATH when the plug-in supports its release; when configure
# refuses that release (or there is no rustc), Debian's rustc 1.85.0, unpacked by
# scripts/fetch-toolchains.sh. Any other failure stops with configure's own message.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$repo/build/example}"
mkdir -p "$build"
build="$(cd "$build" && pwd)"

# configure_error LOG: configure's own error message (the text after "CMake Error"), without
# CMake's call stack.
configure_error() {
  awk '/^CMake Error/ {on = 1; next} on && /^Call Stack|^-- Configuring incomplete/ {exit}
       on && NF {sub(/^  /, ""); print}' "$1"
}

# Configures and builds the plug-in for the compiler $1 in $2. Returns 2 when configure refuses
# the compiler's release (the only case with a fallback); stops the script on any other failure.
build_plugin() {
  local rustc="$1" dir="$2"
  if ! cmake -S "$repo" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUARVEX_RUSTC="$rustc" \
    -DQUARVEX_TESTS=OFF -DQUARVEX_TOOLS=OFF >"$dir.configure.log" 2>&1; then
    if grep -q "is not supported: the direct plug-in serves" "$dir.configure.log"; then
      return 2
    fi
    echo "run-example: configuring the plug-in for $rustc failed:" >&2
    configure_error "$dir.configure.log" | sed 's/^/  /' >&2
    echo "run-example: full log: $dir.configure.log" >&2
    exit 1
  fi
  ninja -C "$dir" quarvex_macros >"$dir.build.log" 2>&1 || {
    cat "$dir.build.log" >&2
    echo "run-example: building the plug-in failed" >&2
    exit 1
  }
}

rustc=""
status=0
if path_rustc="$(command -v rustc)"; then
  build_plugin "$path_rustc" "$build/plugin-path" || status=$?
else
  status=3
fi
if [[ $status -eq 0 ]]; then
  rustc="$path_rustc"
  plugin_dir="$build/plugin-path"
else
  if [[ $status -eq 2 ]]; then
    echo "run-example: $(configure_error "$build/plugin-path.configure.log" | paste -sd " ")" >&2
  else
    echo "run-example: no rustc on PATH" >&2
  fi
  echo "run-example: using Debian's rustc 1.85.0 instead" >&2
  "$repo/scripts/fetch-toolchains.sh" "$repo/build/toolchains" >&2
  rustc="$repo/build/toolchains/rustc-1.85.0/bin-wrap/rustc"
  plugin_dir="$build/plugin-1.85.0"
  build_plugin "$rustc" "$plugin_dir" || {
    configure_error "$plugin_dir.configure.log" >&2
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
