#!/usr/bin/env bash
# Side-by-side figures: `petalon tree.json -o tree.svg` against the d3 pipeline in Node on the
# same random tree, alternating, several runs, medians of wall time and peak RSS; plus the time
# of JSON output and, with --dir, the directory scan against `du -s`.
#
#   bench/compare-d3/run.sh [--build DIR] [--runs N] [--nodes N] [--shape random|wide|deep|...]
#                           [--tree FILE] [--min-angle RADIANS] [--cpus LIST] [--dir FOLDER]
#
# --min-angle is handed to petalon (0 draws every sector, as the d3 pipeline does); --cpus runs
# every measured command under `taskset -c LIST` (e.g. 0,1 for two cores).
#
# Each round runs d3, then petalon twice: right after d3 (the cold position: a virtual machine's
# host may take back the memory d3 freed, and touching fresh memory again costs far more) and
# right after itself (the warm position); then the JSON output. Both positions are reported.
# Set the outputs side by side with phases.py --output svg,json.
#
# Needs node/npm (the d3 packages are installed with `npm ci` from the lockfile beside this
# script into a scratch folder), python3 and /usr/bin/time. PEER points at the folder holding
# gen_tree.py and d3/pipeline.mjs.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$root/build runs=5 nodes=1000000 shape=random tree="" dir="" cpus=""
petalon_args=()
peer=${PEER:-/work/shared/peer}
while [[ $# -gt 0 ]]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --nodes) nodes=$2; shift 2 ;;
    --shape) shape=$2; shift 2 ;;
    --tree) tree=$2; shift 2 ;;
    --min-angle) petalon_args+=(--min-angle "$2"); shift 2 ;;
    --cpus) cpus=$2; shift 2 ;;
    --dir) dir=$2; shift 2 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done
petalon=$build/petalon
[[ -x $petalon ]] || { echo "no $petalon: build first (cmake --build $build)" >&2; exit 1; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/petalon-compare.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cp "$here/package.json" "$here/package-lock.json" "$peer/d3/pipeline.mjs" "$scratch/"
(cd "$scratch" && npm ci --silent --no-audit --no-fund >/dev/null)

if [[ -z $tree ]]; then
  tree=$scratch/tree.json
  python3 "$peer/gen_tree.py" --nodes "$nodes" --seed 1 --shape "$shape" --out "$tree"
fi
pin=()
[[ -z $cpus ]] || pin=(taskset -c "$cpus")
echo "tree: $tree ($(du -h "$tree" | cut -f1)), $runs runs each, alternating${cpus:+, on cpus $cpus}" \
     "${petalon_args[*]:+(petalon ${petalon_args[*]})}; load average $(cut -d' ' -f1-3 /proc/loadavg)"

# Appends "seconds kilobytes" of one command to a file.
measure() {
  local into=$1; shift
  /usr/bin/time -f "%e %M" -o "$scratch/time.txt" "${pin[@]}" "$@" >/dev/null 2>"$scratch/stderr.txt" ||
    { cat "$scratch/stderr.txt" >&2; exit 1; }
  cat "$scratch/time.txt" >>"$into"
}
for ((i = 1; i <= runs; i++)); do
  measure "$scratch/d3.txt" node "$scratch/pipeline.mjs" "$tree" --out "$scratch/d3.svg"
  measure "$scratch/petalon-cold.txt" "$petalon" "$tree" -o "$scratch/petalon.svg" "${petalon_args[@]}"
  measure "$scratch/petalon.txt" "$petalon" "$tree" -o "$scratch/petalon.svg" "${petalon_args[@]}"
  measure "$scratch/petalon-json.txt" "$petalon" "$tree" -o "$scratch/petalon.json"
done
"${pin[@]}" "$petalon" "$tree" -o "$scratch/petalon.svg" "${petalon_args[@]}" --timings 2>"$scratch/phases.txt"

python3 - "$scratch" <<'PY'
import statistics, sys
d = sys.argv[1]
def load(name):
    rows = [tuple(map(float, l.split())) for l in open(f"{d}/{name}") if l.strip()]
    return statistics.median(r[0] for r in rows), statistics.median(r[1] for r in rows) / 1024
c, p, j, n = load("petalon-cold.txt"), load("petalon.txt"), load("petalon-json.txt"), load("d3.txt")
print(f"{'':32}{'wall (median)':>15}{'peak RSS (median)':>20}")
print(f"{'petalon -> SVG, after d3 (cold)':32}{c[0]:>13.2f} s{c[1]:>16.0f} MiB")
print(f"{'petalon -> SVG, after itself':32}{p[0]:>13.2f} s{p[1]:>16.0f} MiB")
print(f"{'d3 pipeline -> SVG':32}{n[0]:>13.2f} s{n[1]:>16.0f} MiB")
print(f"{'petalon -> JSON':32}{j[0]:>13.2f} s{j[1]:>16.0f} MiB")
print(f"speed-up {n[0] / c[0]:.2f}x cold, {n[0] / p[0]:.2f}x warm; memory {p[1] / n[1]:.2f} of d3's")
PY
echo "petalon phases (one run):"
sed 's/^/  /' "$scratch/phases.txt"

if [[ -n $dir ]]; then
  du -s "$dir" >/dev/null 2>&1 || true # warm the caches for both
  /usr/bin/time -f "%e" -o "$scratch/du.txt" du -s "$dir" >/dev/null 2>&1 || true
  "$petalon" "$dir" -o "$scratch/dir.svg" --timings 2>"$scratch/dir-phases.txt" || true
  scan=$(awk '$2 == "read" {print $3}' "$scratch/dir-phases.txt")
  entries=$(awk '$3 == "nodes" {print $2}' "$scratch/dir-phases.txt")
  echo "directory $dir: du -s $(cat "$scratch/du.txt") s, petalon scan $scan s for $entries entries" \
       "($(python3 -c "print(f'{$scan / $(cat "$scratch/du.txt"):.2f}')")x du)"
fi
