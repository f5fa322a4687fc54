#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. As root it runs apt-get; otherwise it
# prints the exact command to run and fails when something is missing.
set -euo pipefail

packages=(
  g++ cmake ninja-build make pkg-config python3
  libgtest-dev libgmock-dev libbenchmark-dev
  libsimdjson-dev libcairo2-dev libfontconfig-dev libpng-dev libutf8proc-dev libpango1.0-dev
  # The pictures' fonts: Latin, Greek, Cyrillic, Arabic and Hebrew; the other scripts (Devanagari,
  # Thai, ...); Chinese, Japanese and Korean; colour emoji.
  fonts-dejavu-core fonts-lohit-deva fonts-tlwg-loma-otf fonts-wqy-microhei fonts-noto-color-emoji
  zlib1g-dev libzstd-dev
  valgrind time chromium nodejs poppler-utils
  ncdu gdu gzip zstd jq tree util-linux
  pybind11-dev python3-dev python3-numpy python3-pandas python3-dask python3-distributed
  python3-pytest python3-nbclient python3-nbformat python3-ipykernel
  python3-venv python3-pip python3-setuptools python3-wheel python3-skbuild python3-plotly
  help2man man-db dpkg-dev file binutils debootstrap ca-certificates mount bash-completion zsh fish
)
if [[ "${PETALON_FUZZ:-0}" == 1 ]]; then packages+=(clang libclang-rt-14-dev); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -eq 0 ]]; then
  echo "Installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
else
  echo "Missing Debian packages. Run:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
