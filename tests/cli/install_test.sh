#!/usr/bin/env bash
# Installs the build as a package would (DESTDIR, prefix /usr) into a scratch root and uses it
# from outside: the installed command without options (it must find its plug-in and library),
# its man page and completions where man and the shells look, and two programs built against the
# installed files, each with find_package(Petalon) and with pkg-config: a host of the layout module
# and the embedding example (examples/embed).
set -euo pipefail
build=$1 source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root="$work/root"
DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null
top="$root/usr"
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")
# Debian's multiarch folder, where the loader and pkg-config look.
[[ $libdir == lib/$(gcc -print-multiarch) ]] || { echo "library folder $libdir is not multiarch" >&2; exit 1; }
test -e "$top/$libdir/libvelmora.so.0"

# The installed headers: no private one, and each compiles on its own (so none includes a header
# that was not installed).
include="$top/include/petalon"
test ! -e "$include/host/GraphStorage.h"
(cd "$include" && ls *.h host/*.h properties/*.h plugin/*.h) | xargs -P 4 -I{} \
  sh -c 'echo "#include \"{}\"" | c++ -std=c++20 -fsyntax-only -I "$1" -x c++ - || { echo "{} does not compile alone" >&2; exit 255; }' _ "$include"

bin="$top/bin/petalon"
"$bin" --version
"$bin" "$top/share/doc/petalon/examples/filesystem.json" -o "$work/out.svg"
grep -q "<svg" "$work/out.svg"
"$bin" "$source/examples/filesystem.json" --plugin "$top/$libdir/petalon/libpetalon.so" -o "$work/out2.svg"
cmp "$work/out.svg" "$work/out2.svg"

# The man page, as man shows it: its name line, and every option of --help.
page=$(LC_ALL=C MANWIDTH=200 man -l "$top/share/man/man1/petalon.1.gz")
grep -q "petalon - draw a rooted, weighted tree as a sunburst" <<<"$page"
for option in $("$bin" --help | grep -oE '^ +(-[a-z],)?--[a-z][a-z-]*' | tr ',' ' '); do
  grep -qe "$option" <<<"$page" || { echo "the man page lacks $option" >&2; exit 1; }
done

# Completions where each shell looks for them: bash-completion's loader and fish by the data
# folders (fish for a command on the PATH), zsh by its default fpath (which holds
# /usr/share/zsh/vendor-completions).
XDG_DATA_DIRS="$top/share" bash -c '
  source /usr/share/bash-completion/bash_completion
  __load_completion petalon && complete -p petalon' | grep -q "_petalon"
PATH="$top/bin:$PATH" XDG_DATA_DIRS="$top/share" fish -c 'complete -C "petalon --form"' | grep -q "^--format"
test -f "$top/share/zsh/vendor-completions/_petalon"
zsh -fc 'print -l $fpath' | grep -qx /usr/share/zsh/vendor-completions

# A consumer of the CMake package.
cmake -S "$source/tests/cli/consumer" -B "$work/consumer" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$top" >/dev/null
cmake --build "$work/consumer" >/dev/null
"$work/consumer/consumer"

# The same program built with pkg-config's flags; the sysroot maps /usr to the scratch root.
export PKG_CONFIG_SYSROOT_DIR="$root" PKG_CONFIG_PATH="$top/$libdir/pkgconfig" PKG_CONFIG_LIBDIR=/nonexistent
plugin=$(pkg-config --variable=plugin petalon)
test -f "$plugin"
# shellcheck disable=SC2046 # the flags are words
c++ -std=c++20 -o "$work/consumer-pc" "$source/tests/cli/consumer/main.cpp" -DPETALON_PLUGIN="\"$plugin\"" \
  $(pkg-config --cflags --libs petalon) -Wl,-rpath,"$top/$libdir"
"$work/consumer-pc"

# The embedding example, which loads the installed module itself.
cmake -S "$source/examples/embed" -B "$work/embed" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$top" >/dev/null
cmake --build "$work/embed" >/dev/null
"$work/embed/sunburst" >"$work/embed.svg"
# shellcheck disable=SC2046
c++ -std=c++20 -o "$work/embed-pc" "$source/examples/embed/sunburst.cpp" $(pkg-config --cflags --libs petalon) \
  -Wl,-rpath,"$top/$libdir"
"$work/embed-pc" | cmp - "$work/embed.svg"
[[ $(grep -c '<path d="M' "$work/embed.svg") == 6 ]] || { echo "the embedding example drew no six sectors" >&2; exit 1; }
"$work/embed/draw" "$top/share/doc/petalon/examples/filesystem.json" "$work/embed-draw.svg"
"$bin" "$top/share/doc/petalon/examples/filesystem.json" -o "$work/command.svg"
cmp "$work/embed-draw.svg" "$work/command.svg" || { echo "draw() and the command drew different SVGs" >&2; exit 1; }
echo "install test passed"
