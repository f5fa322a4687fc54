#!/usr/bin/env bash
# Makes the Debian packages from this build with CPack and checks them as a user's machine would
# meet them: their fields (the licence, dependencies that match the libraries the programs load,
# the fonts recommended), their files (below /usr, the multiarch folder, no debug information, a
# machine-readable copyright), the man page as man shows it; then installs them with dpkg -i on a
# minimal Debian 12 made by debootstrap, where the installed command draws the example (with the
# fonts Debian's fontconfig brings; the recommended ones are installed after, and must be there).
#
# The Debian 12 base is made once and kept as a tarball in CACHE (and the packages apt fetched for
# it beside it): debootstrap --variant=minbase takes about two minutes, unpacking the tarball a
# second. CACHE defaults to $XDG_CACHE_HOME/petalon or ~/.cache/petalon as the test runs. Exit
# status 77 (skipped) with the reason where this machine cannot run it: not root, or no Debian
# mirror in its apt sources.
#
# Usage: debian_package_test.sh BUILD WORK [CACHE]
set -euo pipefail
build=$1 work=$2
if [[ -n ${3:-} ]]; then cache=$3
elif [[ -n ${XDG_CACHE_HOME:-} ]]; then cache=$XDG_CACHE_HOME/petalon
elif [[ -n ${HOME:-} ]]; then cache=$HOME/.cache/petalon
else cache=$build/cache
fi
started=$SECONDS
phase() { echo "[$((SECONDS - started)) s] $*"; }

rm -rf "$work"
mkdir -p "$work" "$cache"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)

cpack -G DEB -B "$work/cpack" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; exit 1; }
runtime="$work/cpack/petalon_${version}_${arch}.deb"
development="$work/cpack/libpetalon-dev_${version}_${arch}.deb"
ls -l "$runtime" "$development"
phase "packages built"

fail() { echo "FAIL: $*" >&2; exit 1; }
field() { dpkg-deb -f "$1" "$2"; }
names() { tr ',' '\n' | sed -E 's/\(.*\)//; s/^ +//; s/ +$//' | sed '/^$/d' | sort -u; }

# Fields.
[[ $(field "$runtime" Package) == petalon && $(field "$development" Package) == libpetalon-dev ]] ||
  fail "package names"
[[ $(field "$runtime" Recommends) == *fonts-dejavu-core* ]] || fail "petalon does not recommend the fonts"
[[ $(field "$development" Depends) == *"petalon (= $version)"* ]] || fail "libpetalon-dev does not depend on its petalon"

for deb in "$runtime" "$development"; do
  dpkg-deb -x "$deb" "$work/files"
done
root="$work/files"
! find "$root" -mindepth 1 -maxdepth 1 ! -name usr | grep . || fail "files outside /usr"
for lib in libvelmora.so.0 libpetalon.so.0; do
  test -L "$root/usr/lib/$multiarch/$lib" || fail "$lib is not in /usr/lib/$multiarch"
done
test -f "$root/usr/lib/$multiarch/petalon/libpetalon.so" || fail "the layout module is not in /usr/lib/$multiarch/petalon"
test -f "$root/usr/lib/$multiarch/pkgconfig/petalon.pc" || fail "no pkg-config file"
test -f "$root/usr/lib/$multiarch/cmake/Petalon/PetalonConfig.cmake" || fail "no CMake package"
test -f "$root/usr/share/man/man1/petalon.1.gz" || fail "no man page"

# Depends: one package for each library the programs load that the package does not hold itself,
# found here by the files' owners (dpkg-shlibdeps computed the field; this checks its result).
elves=$(find "$root/usr" -type f -exec sh -c 'head -c 4 "$1" | grep -q "ELF" && echo "$1"' _ {} \;)
for elf in $elves; do
  if readelf -S --wide "$elf" | grep -q '\.debug_'; then fail "${elf#"$root"} has debug information"; fi
done
needed=$(for elf in $elves; do readelf -d "$elf" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; done | sort -u)
owners=$(for lib in $needed; do
  [[ -e "$root/usr/lib/$multiarch/$lib" ]] && continue
  path=$(ldconfig -p | awk -v lib="$lib" -v dir="/$multiarch/" '$1 == lib && index($NF, dir) { print $NF; exit }')
  [[ -n $path ]] || fail "no library $lib on this machine"
  # Debian 12 registers some files below /lib, which is a link to /usr/lib.
  for candidate in "$path" "$(readlink -f "$path")" "${path#/usr}" "/usr${path#/usr}"; do
    dpkg -S "$candidate" 2>/dev/null && break
  done | head -1 | cut -d: -f1
done | sort -u)
depends=$(field "$runtime" Depends | names)
[[ $owners == "$depends" ]] || fail "Depends is [$depends], the libraries come from [$owners]"

# The licence, in both packages: Debian's machine-readable copyright file with the text of LICENSE.
for package in petalon libpetalon-dev; do
  copyright="$root/usr/share/doc/$package/copyright"
  head -1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "$package: the copyright file is not machine-readable"
  grep -q '^License: Expat' "$copyright" || fail "$package: the copyright file names no MIT (Expat) licence"
  grep -q 'MIT' "$copyright" || fail "$package: the copyright file does not say MIT"
  grep -q "Permission is hereby granted, free of charge" "$copyright" || fail "$package: no licence text"
done
LC_ALL=C man -l "$root/usr/share/man/man1/petalon.1.gz" | grep -q "petalon - draw a rooted, weighted tree" ||
  fail "man -l does not show the page"
phase "fields and files checked"

# Debian 12 in a folder of the build tree.
if [[ $(id -u) -ne 0 ]]; then echo "skipped: debootstrap and chroot need root"; exit 77; fi
mirror=${PETALON_DEBIAN_MIRROR:-$(grep -hoE '^(URIs:|deb) +[a-z]+://[^ ]+/debian/?( |$)' \
  /etc/apt/sources.list.d/*.sources /etc/apt/sources.list 2>/dev/null | awk '{ print $2; exit }' || true)}
if [[ -z $mirror ]]; then echo "skipped: no Debian mirror in the apt sources (set PETALON_DEBIAN_MIRROR)"; exit 77; fi
base="$cache/debian-bookworm-minbase-$arch.tar.zst"
if [[ ! -f $base ]]; then
  debootstrap --variant=minbase bookworm "$work/base" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    { tail -20 "$work/debootstrap.log"; exit 1; }
  rm -f "$work/base"/var/cache/apt/archives/*.deb
  tar --zstd -C "$work/base" -cf "$base.part" . && mv "$base.part" "$base"
  rm -rf "$work/base"
  phase "debootstrap made $base"
fi
chroot="$work/debian"
mkdir "$chroot"
tar --zstd -C "$chroot" -xf "$base"
phase "Debian 12 unpacked"
cp /etc/resolv.conf "$chroot/etc/resolv.conf"
cp "$runtime" "$development" "$chroot/tmp/"
archives="$cache/apt-archives"
mkdir -p "$archives"
cp -t "$chroot/var/cache/apt/archives/" "$archives"/*.deb 2>/dev/null || true
dependencies=$( (field "$runtime" Depends; echo ,; field "$development" Depends) | names | grep -vx petalon | tr '\n' ' ')

# In a mount namespace of its own, so that /dev and /proc go when it ends.
in_debian() {
  unshare --mount --fork --pid sh -c 'mount --rbind /dev "$1/dev" && mount -t proc proc "$1/proc" &&
    exec chroot "$1" /bin/sh -eu' _ "$chroot"
}
in_debian <<EOF
export DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8
if command -v petalon; then exit 1; fi
apt-get update -qq
apt-get install -y -qq --no-install-recommends $dependencies >/dev/null
dpkg -i /tmp/petalon_${version}_${arch}.deb /tmp/libpetalon-dev_${version}_${arch}.deb
dpkg-query -W -f='\${Status}\n' petalon libpetalon-dev | grep -vx 'install ok installed' && exit 1
if ldd /usr/bin/petalon | grep 'not found'; then exit 1; fi
petalon --version
petalon /usr/share/doc/petalon/examples/filesystem.json -o /tmp/example.svg
grep -q '<svg' /tmp/example.svg
petalon /usr/share/doc/petalon/examples/filesystem.json -o /tmp/example.pdf
(cd /usr/share/doc/petalon/examples &&
  petalon countries.json --path region,subregion,name.common --weight area --path-missing skip -o /tmp/countries.svg)
apt-get install -y -qq --no-install-recommends \$(dpkg-query -W -f='\${Recommends}' petalon | tr ',' ' ') >/dev/null
petalon /usr/share/doc/petalon/examples/filesystem.json -o /tmp/example.png
test -s /usr/share/bash-completion/completions/petalon
EOF
phase "installed with dpkg -i on Debian 12; the command drew the example"
cp "$chroot"/tmp/example.* "$work/"
[[ $(head -c 8 "$work/example.png" | od -An -tx1 | tr -d ' ') == 89504e470d0a1a0a ]] || fail "no PNG drawn"
cp -n -t "$archives" "$chroot"/var/cache/apt/archives/*.deb 2>/dev/null || true
phase "done (the next run removes $chroot)"
