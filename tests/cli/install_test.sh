#!/usr/bin/env bash
# Installs the build into a fresh prefix, runs the installed command without options (it must
# find its plug-in and library), and builds and runs a consumer that uses find_package(Petalon).
set -euo pipefail
build=$1 source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
# The installed headers: no private one, and each compiles on its own (so none includes a header
# that was not installed).
include="$work/prefix/include/petalon"
test ! -e "$include/host/GraphStorage.h"
(cd "$include" && ls host/*.h properties/*.h) | xargs -P 4 -I{} \
  sh -c 'echo "#include \"{}\"" | c++ -std=c++20 -fsyntax-only -I "$1" -x c++ - || { echo "{} does not compile alone" >&2; exit 255; }' _ "$include"
bin="$work/prefix/bin/petalon"
"$bin" --version
"$bin" "$source/examples/filesystem.json" -o "$work/out.svg"
grep -q "<svg" "$work/out.svg"
"$bin" "$source/examples/filesystem.json" --plugin "$work/prefix/lib/petalon/libpetalon.so" -o "$work/out2.svg"
cmp "$work/out.svg" "$work/out2.svg"
cmake -S "$source/tests/cli/consumer" -B "$work/consumer" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/consumer" >/dev/null
"$work/consumer/consumer"
echo "install test passed"
