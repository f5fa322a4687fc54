#!/bin/sh
# Usage: valgrind_example.sh PETALON INPUT OUTPUT. Exits 77 (skipped) when valgrind is missing.
set -u
if ! command -v valgrind >/dev/null 2>&1; then
  echo "valgrind is not installed: skipping" >&2
  exit 77
fi
rm -f "$3"
valgrind --leak-check=full --show-leak-kinds=definite,indirect --errors-for-leak-kinds=definite,indirect \
  --error-exitcode=1 --quiet "$1" "$2" -o "$3" || exit 1
test -s "$3" || { echo "no picture written to $3" >&2; exit 1; }
