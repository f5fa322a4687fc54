#!/bin/sh
# Usage: valgrind_example.sh PETALON EXAMPLES_DIR OUTPUT_DIR. Runs the command under valgrind on the
# bundled examples, one run per output format; fails on any memory error or on memory definitely or
# indirectly lost. One run reads its input from a pipe, long enough that the input's buffer grows
# while it is read. Exits 77 (skipped) when valgrind is missing.
set -u
if ! command -v valgrind >/dev/null 2>&1; then
  echo "valgrind is not installed: skipping" >&2
  exit 77
fi
petalon=$1 examples=$2 out=$3
suppressions="$(dirname "$0")/rtld.supp"
mkdir -p "$out"
for run in "filesystem.json example.svg" "filesystem.json example.png" "budget.csv example.pdf --weight amount" \
  "budget.csv example.json --weight amount" "filesystem.json example.tsv"; do
  set -- $run
  input=$1 output=$2
  shift 2
  rm -f "$out/$output"
  echo "valgrind: $input -> $output $*"
  valgrind --suppressions="$suppressions" --leak-check=full --show-leak-kinds=definite,indirect --errors-for-leak-kinds=definite,indirect \
    --error-exitcode=1 --quiet "$petalon" "$examples/$input" -o "$out/$output" "$@" || exit 1
  test -s "$out/$output" || { echo "nothing written to $out/$output" >&2; exit 1; }
done

# Reads of bytes never written show here, not under AddressSanitizer.
big="$out/piped.json"
awk 'BEGIN { printf "{\"name\":\"root\",\"children\":["; for (i = 0; i < 8000; i++) printf "%s{\"name\":\"leaf %d\",\"size\":%d}", (i ? "," : ""), i, 1 + i % 97; print "]}" }' >"$big"
echo "valgrind: a pipe -> piped.svg"
rm -f "$out/piped.svg"
cat "$big" | valgrind --suppressions="$suppressions" --leak-check=full --show-leak-kinds=definite,indirect --errors-for-leak-kinds=definite,indirect \
  --error-exitcode=1 --quiet "$petalon" - -o "$out/piped.svg" || exit 1
grep -q 'leaf 7999' "$out/piped.svg" || { echo "the piped input was not read whole" >&2; exit 1; }

# The same input compressed, through zlib.
echo "valgrind: a gzip pipe -> piped-gz.svg"
rm -f "$out/piped-gz.svg"
gzip -c "$big" | valgrind --suppressions="$suppressions" --leak-check=full --show-leak-kinds=definite,indirect --errors-for-leak-kinds=definite,indirect \
  --error-exitcode=1 --quiet "$petalon" - -o "$out/piped-gz.svg" || exit 1
cmp -s "$out/piped.svg" "$out/piped-gz.svg" || { echo "the compressed input drew another picture" >&2; exit 1; }
