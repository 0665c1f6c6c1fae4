#!/usr/bin/env bash
# Copies the engine's C++ sources into the Cargo package, whose build script compiles them
# from there: a packaged or vendored copy of the package has nothing outside its folder.
#   scripts/sync-cargo-engine.sh          refresh cargo/quarvex_macros/engine
#   scripts/sync-cargo-engine.sh --check  report every difference and fail on one
# The package leaves out what serves only the direct plug-in: the bridge client and the
# declarations table.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
engine=$repo/cargo/quarvex_macros/engine
folders=(host syntax src)
bridge_only='^(host/(abi\.h|connection\.(h|cpp)|protocol\.(h|cpp)|wire\.(h|cpp))|src/(run\.(h|cpp)|declarations\.cpp))$'

# The engine's files as paths relative to the repository, in a stable order.
engine_files() {
  (cd "$repo" && find "${folders[@]}" -maxdepth 1 -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.inc' -o -name '*.def' \) |
    LC_ALL=C sort | grep -Ev "$bridge_only")
}

if [[ ${1:-} == --check ]]; then
  expected=$(engine_files)
  present=$(cd "$engine" 2>/dev/null && find . -type f | sed 's|^\./||' | LC_ALL=C sort || true)
  status=0
  while read -r file; do
    [[ -z $file ]] && continue
    if [[ ! -f $engine/$file ]]; then
      echo "missing in the package: engine/$file"
      status=1
    elif ! cmp -s "$repo/$file" "$engine/$file"; then
      echo "differs from $file: engine/$file"
      status=1
    fi
  done <<<"$expected"
  while read -r file; do
    [[ -z $file ]] && continue
    if ! grep -qxF "$file" <<<"$expected"; then
      echo "not in the repository's engine: engine/$file"
      status=1
    fi
  done <<<"$present"
  if ((status != 0)); then
    echo "the package's engine copy is out of date: run scripts/sync-cargo-engine.sh" >&2
  fi
  exit $status
fi

rm -rf "$engine"
while read -r file; do
  mkdir -p "$engine/$(dirname "$file")"
  cp "$repo/$file" "$engine/$file"
done <<<"$(engine_files)"
echo "synced $(engine_files | wc -l) files into ${engine#"$repo"/}"
