#!/usr/bin/env bash
# Fetches the source packages of real Rust crates from Debian (`librust-*-dev`) and unpacks
# them without installing, as test data for the corpus test: every function with a body in
# them must expand unchanged.
#
#   scripts/fetch-corpus.sh [DEST]     (default DEST: build/corpus in the repository)
#
# Result: DEST/usr/share/cargo/registry/<crate>-<version>/. Packages already unpacked are
# skipped; a package that cannot be had is a warning, fewer than 40 crates an error.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dest="${1:-$repo/build/corpus}"
mkdir -p "$dest"
dest="$(cd "$dest" && pwd)"
minimum=40

# Chosen for variety of syntax: async runtimes, parsers, serializers, numeric and SIMD code,
# FFI bindings, macro-heavy crates, and 2015-edition crates (lazy-static, libc, glob, log,
# matches, scopeguard, byteorder) beside 2018 and 2021 ones.
packages=(
  # async
  tokio tokio-macros futures-util futures-core futures-channel mio async-task
  async-executor futures-lite polling
  # parsers
  nom combine pest regex-syntax regex aho-corasick memchr
  # serializers
  serde serde-json bincode toml
  # numeric and SIMD
  num-traits num-integer num-complex num-bigint half ppv-lite86 blake3 bytemuck ryu itoa
  # FFI
  libc nix libloading rustix errno signal-hook
  # macro-heavy
  bitflags lazy-static paste quote syn proc-macro2 thiserror serde-derive
  # data structures and concurrency
  itertools rayon rayon-core crossbeam-utils crossbeam-channel crossbeam-epoch
  crossbeam-deque hashbrown indexmap smallvec bytes parking-lot parking-lot-core lock-api
  once-cell
  # small utilities
  byteorder log unicode-segmentation rand-core anyhow glob tempfile scopeguard matches cfg-if
)

stamps="$dest/.unpacked"
debs="$dest/debs"
mkdir -p "$stamps" "$debs"

# One batch download for everything not yet here (an apt-get call costs about a second),
# again after one `apt-get update` when it fails; then each package on its own, so that one
# missing name costs only itself.
pushd "$debs" >/dev/null
need=()
for crate in "${packages[@]}"; do
  pkg="librust-$crate-dev"
  if [[ ! -f "$stamps/$pkg" ]] && ! compgen -G "${pkg}_*.deb" >/dev/null; then
    need+=("$pkg")
  fi
done
download() { apt-get download "$@" >/dev/null 2>&1; }
if [[ ${#need[@]} -gt 0 ]] && ! download "${need[@]}" &&
  ! { apt-get update >/dev/null 2>&1 && download "${need[@]}"; }; then
  for pkg in "${need[@]}"; do
    compgen -G "${pkg}_*.deb" >/dev/null || download "$pkg" ||
      echo "fetch-corpus: warning: cannot download $pkg" >&2
  done
fi

have=0
missing=()
for crate in "${packages[@]}"; do
  pkg="librust-$crate-dev"
  if [[ -f "$stamps/$pkg" ]]; then
    have=$((have + 1))
    continue
  fi
  if ! compgen -G "${pkg}_*.deb" >/dev/null; then
    missing+=("$pkg")
    continue
  fi
  for deb in "${pkg}"_*.deb; do
    dpkg -x "$deb" "$dest"
  done
  touch "$stamps/$pkg"
  have=$((have + 1))
done
popd >/dev/null

registry="$dest/usr/share/cargo/registry"
crates=$(find "$registry" -mindepth 1 -maxdepth 1 -type d 2>/dev/null | wc -l)
echo "fetch-corpus: $have of ${#packages[@]} packages, $crates crates in $registry"
if [[ ${#missing[@]} -gt 0 ]]; then
  echo "fetch-corpus: missing: ${missing[*]}" >&2
fi
if [[ $crates -lt $minimum ]]; then
  echo "fetch-corpus: fewer than $minimum crates" >&2
  exit 1
fi
