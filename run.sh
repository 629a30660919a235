#!/usr/bin/env bash
# Sets up the machine, builds, and starts tandro on the given files (or on the
# sample document when none is given).
set -euo pipefail
args=()
for a in "$@"; do
  if [[ "$a" != -* && -e "$a" ]]; then args+=("$(realpath -s -- "$a")"); else args+=("$a"); fi
done
cd "$(dirname "$0")"
scripts/setup
scripts/build >/dev/null
source scripts/test-env
if ((${#args[@]} == 0)); then
  args=("$PWD/docs/sample.md")
fi
exec build/bundle/tandro "${args[@]}"
