#!/usr/bin/env bash
# The explorer against a d3 gallery-style zoomable sunburst, side by side in one run:
# time to the first picture and zoom frame intervals in headless Debian chromium.
#   bench/explorer/run.sh [BUILD_DIR] [NODES...]      (default: build 100000 1000000)
# Trees come from ../shared/peer/gen_tree.py (random shape, seed 1); pages go to BUILD_DIR/bench-explorer/.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
shift || true
sizes=("$@")
[[ ${#sizes[@]} -gt 0 ]] || sizes=(100000 1000000)
generator=${GEN_TREE:-$repo/../shared/peer/gen_tree.py}
chromium=${CHROMIUM:-$(command -v chromium)}
work=$build/bench-explorer
mkdir -p "$work"
"$repo/scripts/npm-ready.sh"

triples=()
for n in "${sizes[@]}"; do
  tree=$work/random-$n.json
  [[ -s $tree ]] || python3 "$generator" --nodes "$n" --seed 1 --shape random --out "$tree"
  "$build/petalon" "$tree" -o "$work/explorer-$n.html"
  node --max-old-space-size=8192 "$repo/bench/explorer/d3-peer.mjs" "$tree" "$work/d3-$n.html"
  triples+=("$tree" "$work/explorer-$n.html" "$work/d3-$n.html")
done
cd "$repo" && node --max-old-space-size=8192 bench/explorer/measure.mjs "$chromium" "${triples[@]}"
