#!/usr/bin/env bash
# Fetches Debian's rustc-web compilers (1.85.0 and 1.96.0) for the real-compiler tests: the
# packages rustc-web, libstd-rust-web-dev, libstd-rust-web-<minor> and the LLVM library they
# link, plus the proc_macro sources of rust-web-src (configure checks the bridge variant against
# them); and Debian's own rustc 1.63.0 (rustc, libstd-rust-dev, libstd-rust-1.63) with its
# cargo and the libraries cargo needs beyond a base system, for the Cargo package's oldest
# supported compiler. They are downloaded with `apt-get download` from the machine's Debian archive, unpacked
# without installing (no root needed), and run through wrappers from the unpacked tree.
#
#   scripts/fetch-toolchains.sh [DEST]     (default DEST: build/toolchains in the repository)
#
# Result: DEST/rustc-<release>/bin-wrap/{rustc,rustdoc[,cargo]}, and the sources under
# DEST/rustc-<release>/usr/src/rustc-<release>/library/proc_macro. Already unpacked releases
# are skipped.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dest="${1:-$repo/build/toolchains}"
mkdir -p "$dest"
dest="$(cd "$dest" && pwd)"

# release | Debian version | LLVM major the standard library is linked against | package
# flavour ("-web" for rustc-web, empty for Debian's own rustc) | further packages
toolchains=(
  "1.85.0|1.85.0+dfsg3-1~deb12u3|19|-web|"
  "1.96.0|1.96.0+dfsg1-1~deb12u2|22|-web|"
  "1.63.0|1.63.0+dfsg1-2|14||cargo=0.66.0+ds1-1 libgit2-1.5 libhttp-parser2.9 libmbedcrypto7 libmbedtls14 libmbedx509-1"
)

if ! command -v apt-get >/dev/null || ! command -v dpkg-deb >/dev/null; then
  echo "fetch-toolchains: needs apt-get and dpkg-deb (a Debian or Ubuntu machine); the" \
    "real-compiler tests of Debian's compilers are then configured as skipped" >&2
  exit 1
fi

updated=0
# apt-get download, with one `apt-get update` per run when the package lists are stale.
download() {
  local log
  if log=$(apt-get download "$@" 2>&1); then
    return 0
  fi
  if [[ $updated -eq 0 ]]; then
    updated=1
    echo "fetch-toolchains: $* not in the package lists; running apt-get update" >&2
    if ! log=$(apt-get update 2>&1); then
      echo "fetch-toolchains: apt-get update failed (no network, or no permission to" \
        "update the lists?):" >&2
      echo "$log" | tail -5 >&2
      return 1
    fi
    log=$(apt-get download "$@" 2>&1) && return 0
  fi
  echo "fetch-toolchains: cannot download $*: is Debian bookworm (with bookworm-security)" \
    "in the apt sources? apt-get said:" >&2
  echo "$log" | tail -5 >&2
  return 1
}

# The whole compiler source is 340 MB; only the proc_macro library is read.
unpack_sources() {
  dpkg-deb --fsys-tarfile "$1" | tar -x -C "$2" --wildcards '*/library/proc_macro/*'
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
    if [[ $tool == cargo ]]; then
      echo "exec \"\$root/usr/bin/$tool\" \"\$@\""
    else
      echo "exec \"\$root/usr/bin/$tool\" --sysroot \"\$root/usr\" \"\$@\""
    fi
  } >"$wrapper"
  chmod +x "$wrapper"
}

for entry in "${toolchains[@]}"; do
  IFS='|' read -r release version llvm flavour extra <<<"$entry"
  root="$dest/rustc-$release"
  minor="${release%.*}"
  debs="$dest/debs/$release"
  mkdir -p "$debs"
  if [[ -f "$root/.unpacked" ]]; then
    if [[ -n "$flavour" && ! -d "$root/usr/src/rustc-$release/library/proc_macro" ]]; then
      # Unpacked by an older version of this script: add the sources.
      (cd "$debs" && { compgen -G "rust-web-src_*.deb" >/dev/null || download "rust-web-src=$version"; })
      unpack_sources "$debs"/rust-web-src_*.deb "$root"
    fi
    echo "fetch-toolchains: rustc $release already in $root"
    continue
  fi
  # No subshell here: the once-only `apt-get update` flag must survive the loop.
  pushd "$debs" >/dev/null
  echo "fetch-toolchains: fetching Debian's rustc $release ($version) into $debs"
  # rustdoc ships inside rustc-web; Debian has no separate package for it.
  packages=("rustc$flavour=$version" "libstd-rust$flavour-dev=$version"
    "libstd-rust$flavour-$minor=$version" "libllvm$llvm")
  # The proc_macro sources only where the plug-in is built for the compiler.
  [[ -z "$flavour" ]] || packages+=("rust$flavour-src=$version")
  read -ra more <<<"$extra"
  for pkg in "${packages[@]}" "${more[@]}"; do
    name="${pkg%%=*}"
    if ! compgen -G "${name}_*.deb" >/dev/null; then
      download "$pkg"
    fi
  done
  popd >/dev/null
  rm -rf "$root"
  mkdir -p "$root/bin-wrap"
  for deb in "$debs"/*.deb; do
    case "$(basename "$deb")" in
      rust-web-src_*) unpack_sources "$deb" "$root" ;;
      *) dpkg -x "$deb" "$root" ;;
    esac
  done
  write_wrapper "$root" rustc
  write_wrapper "$root" rustdoc
  [[ ! -x "$root/usr/bin/cargo" ]] || write_wrapper "$root" cargo
  touch "$root/.unpacked"
  echo "fetch-toolchains: $("$root/bin-wrap/rustc" -V) in $root"
done
