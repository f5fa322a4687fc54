#!/usr/bin/env bash
# The directory scan against du, gdu and ncdu: on a generated tree of 1,000,000 files in 50,000
# folders (made once under /tmp) and on /usr, warm cache, the commands alternating, medians.
#
#   bench/scan/run.sh [--build DIR] [--runs N] [--baseline PETALON] [--keep] [--only TREE|usr]
#
# --baseline: another petalon build to compare memory per scanned entry with. --keep leaves the
# generated tree in place for the next run (it takes a minute to make). gdu and ncdu are
# installed from Debian when missing (as root). Not part of the test suite.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$root/build runs=5 baseline="" keep=0 only=""
while [[ $# -gt 0 ]]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --baseline) baseline=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    --only) only=$2; shift 2 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done
petalon=$build/bin/petalon
[[ -x $petalon ]] || { echo "no $petalon: build first (cmake --build $build)" >&2; exit 1; }

missing=()
for p in gdu ncdu time; do dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p"); done
if [[ ${#missing[@]} -gt 0 ]]; then
  [[ $(id -u) -eq 0 ]] || { echo "missing Debian packages: sudo apt-get install -y ${missing[*]}" >&2; exit 1; }
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

tree=/tmp/petalon-bench-scan-tree
[[ $keep == 1 ]] || trap 'rm -rf "$tree"' EXIT
args=(--petalon "$petalon" --runs "$runs" --tree "$tree")
[[ -n $baseline ]] && args+=(--baseline "$baseline")
[[ -n $only ]] && args+=(--only "$only")
python3 "$here/scan_bench.py" "${args[@]}"
