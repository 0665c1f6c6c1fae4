#!/usr/bin/env bash
# Fetches Debian's rustc-web compilers (1.85.0 and 1.96.0) as packages, unpacks them without
# installing, and writes wrappers that run them from the unpacked tree.
#
#   scripts/fetch-toolchains.sh [DEST]     (default DEST: build/toolchains in the repository)
#
# Result: DEST/rustc-<release>/bin-wrap/{rustc,rustdoc}. Already unpacked releases are skipped.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dest="${1:-$repo/build/toolchains}"
mkdir -p "$dest"
dest="$(cd "$dest" && pwd)"

# release | Debian version | LLVM major the standard library is linked against
toolchains=(
  "1.85.0|1.85.0+dfsg3-1~deb12u3|19"
  "1.96.0|1.96.0+dfsg1-1~deb12u2|22"
)

updated=0
# apt-get download, with one `apt-get update` per run when the package lists are stale.
download() {
  if apt-get download "$@" >/dev/null 2>&1; then
    return 0
  fi
  if [[ $updated -eq 0 ]]; then
    updated=1
    apt-get update >/dev/null
    apt-get download "$@" >/dev/null && return 0
  fi
  echo "fetch-toolchains: cannot download $*" >&2
  return 1
}

write_wrapper() {
  local root="$1" tool="$2"
  local wrapper="$root/bin-wrap/$tool"
  # The root is baked in quoted with printf %q so that paths with spaces or quotes survive.
  {
    echo '#!/usr/bin/env bash'
    echo "# Runs Debian's unpacked $tool from its own tree."
    printf 'root=%q\n' "$root"
    echo 'export LD_LIBRARY_PATH="$root/usr/lib/x86_64-linux-gnu${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"'
    echo "exec \"\$root/usr/bin/$tool\" --sysroot \"\$root/usr\" \"\$@\""
  } >"$wrapper"
  chmod +x "$wrapper"
}

for entry in "${toolchains[@]}"; do
  IFS='|' read -r release version llvm <<<"$entry"
  root="$dest/rustc-$release"
  if [[ -f "$root/.unpacked" ]]; then
    echo "fetch-toolchains: rustc $release already in $root"
    continue
  fi
  minor="${release%.*}"
  debs="$dest/debs/$release"
  mkdir -p "$debs"
  # No subshell here: the once-only `apt-get update` flag must survive the loop.
  pushd "$debs" >/dev/null
  # rustdoc ships inside rustc-web; Debian has no separate package for it.
  for pkg in "rustc-web=$version" "libstd-rust-web-dev=$version" \
    "libstd-rust-web-$minor=$version" "libllvm$llvm"; do
    name="${pkg%%=*}"
    if ! compgen -G "${name}_*.deb" >/dev/null; then
      download "$pkg"
    fi
  done
  popd >/dev/null
  rm -rf "$root"
  mkdir -p "$root/bin-wrap"
  for deb in "$debs"/*.deb; do
    dpkg -x "$deb" "$root"
  done
  write_wrapper "$root" rustc
  write_wrapper "$root" rustdoc
  touch "$root/.unpacked"
  echo "fetch-toolchains: $("$root/bin-wrap/rustc" -V) in $root"
done
