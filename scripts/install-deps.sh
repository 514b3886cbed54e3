#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the program need.
# Idempotent: only packages that are missing are installed. Uses sudo when not root.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config make
  # tests (parallel: lumavid-cli plan's commands spread over slots as over hosts)
  libgtest-dev libgmock-dev xvfb xauth desktop-file-utils openbox x11-utils parallel
  # GUI
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-image-formats-plugins libgl-dev
  # snapshot formats: GIF and HD Photo (JPEG XR); the tests read HD Photo back with JxrDecApp
  libgif-dev libjxr-dev libjxr-tools
  # media libraries: headers at build time, shared objects loaded at run time
  libavcodec-dev libavformat-dev libavutil-dev libavfilter-dev libswscale-dev
  libswresample-dev libsdl2-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
