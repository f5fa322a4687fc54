#!/usr/bin/env bash
# The explorer against a d3 gallery-style zoomable sunburst, side by side in one run: time to
# the first picture and zoom frame intervals in headless Debian chromium, for the command's
# page, for <petalon-sunburst> loading the command's data file (src) and given the tree as a
# nested object (parsed from JSON inline, as d3's page has it), and for d3's page.
#   bench/explorer/run.sh [BUILD_DIR] [NODES...]      (default: build 100000 1000000)
# BASE_PETALON=path/to/petalon adds the page of another build of the command (one from before a
# change, say) beside the others; PEER=0 leaves d3's page out (it takes minutes at 10^6 nodes);
# DPR=2 CPU_THROTTLE=4 measure on a HiDPI screen with a slow processor (see measure.mjs).
# Trees come from ../shared/peer/gen_tree.py (random shape, seed 1); pages go to
# BUILD_DIR/bench-explorer/.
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

args=()
for n in "${sizes[@]}"; do
  tree=$work/random-$n.json
  [[ -s $tree ]] || python3 "$generator" --nodes "$n" --seed 1 --shape random --out "$tree"
  "$build/petalon" "$tree" -o "$work/explorer-$n.html"
  "$build/petalon" "$tree" -o "$work/random-$n.explorer.bin"
  node "$repo/bench/explorer/element-pages.mjs" "$tree" "$work/random-$n.explorer.bin" "$build/explorer/petalon-explorer.js" \
    "$work/element-src-$n.html" "$work/element-data-$n.html"
  args+=("$tree")
  if [[ -n ${BASE_PETALON:-} ]]; then
    "$BASE_PETALON" "$tree" -o "$work/explorer-base-$n.html"
    args+=("petalon page, $BASE_PETALON=$work/explorer-base-$n.html")
  fi
  args+=("petalon page=$work/explorer-$n.html" "element, src data file=$work/element-src-$n.html"
    "element, data as a nested object=$work/element-data-$n.html")
  if [[ ${PEER:-1} != 0 ]]; then
    node --max-old-space-size=8192 "$repo/bench/explorer/d3-peer.mjs" "$tree" "$work/d3-$n.html"
    args+=("d3 zoomable sunburst=$work/d3-$n.html")
  fi
done
cd "$repo" && node --max-old-space-size=8192 bench/explorer/measure.mjs "$chromium" "${args[@]}"
