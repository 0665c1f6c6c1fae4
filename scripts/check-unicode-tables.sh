#!/usr/bin/env bash
# Regenerates the Unicode tables from the data packages pinned in tools/unicode and fails if
# they differ from the committed files. With --update, writes them into the tree instead.
# The packages are installed into a temporary folder, never into the repository.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
generated=(host/unicode_tables.inc tests/host/unicode_version_drift.inc)

update=false
case "${1:-}" in
  "") ;;
  --update) update=true ;;
  *) echo "usage: $0 [--update]" >&2; exit 2 ;;
esac

for tool in node npm; do
  if ! command -v "$tool" >/dev/null; then
    echo "check-unicode-tables: '$tool' is needed to regenerate the Unicode tables" >&2
    exit 1
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$repo/tools/unicode/package.json" "$repo/tools/unicode/package-lock.json" "$work/"
if ! (cd "$work" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error >npm.log 2>&1); then
  cat "$work/npm.log" >&2
  echo "check-unicode-tables: npm ci of the pinned Unicode data failed" >&2
  exit 1
fi

out="$work/out"
[[ $update == true ]] && out="$repo"
node "$repo/tools/unicode/generate_tables.mjs" --modules "$work/node_modules" --out-root "$out"
if [[ $update == true ]]; then
  echo "check-unicode-tables: regenerated ${generated[*]}"
  exit 0
fi

stale=()
for file in "${generated[@]}"; do
  if ! diff -u "$repo/$file" "$out/$file" >"$work/diff" 2>&1; then
    stale+=("$file")
    head -n 40 "$work/diff" >&2
  fi
done
if ((${#stale[@]})); then
  echo "check-unicode-tables: ${stale[*]} do not match the pinned Unicode data in" \
    "tools/unicode; run scripts/check-unicode-tables.sh --update and commit the result" >&2
  exit 1
fi
echo "check-unicode-tables: ${generated[*]} match the pinned Unicode data"
