#!/usr/bin/env bash
# Installs the Debian 12 packages Velmora needs to build, test, package and run (libtomlplusplus-dev
# reads the settings file and portal rules; libxml2-dev and nlohmann-json3-dev serve the rules' XPath and
# JSON fields; libxcb1-dev lets a benchmark watch the program's window being mapped; libfontconfig-dev
# lets the program read the font configuration while it starts; libqt6svg6 draws the window icon;
# dpkg-dev computes the package's dependencies; desktop-file-utils and appstream check the desktop entry
# and the metadata; lld and ccache make the builds faster, and the build uses each only when it is
# there). Does nothing when all are present.
# Works as root or through sudo.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-webengine-dev libqt6webenginecore6-bin
  libcurl4-openssl-dev libpcre2-dev libicu-dev libssl-dev openssl
  libsqlite3-dev libsqlitecpp-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libtomlplusplus-dev libxml2-dev nlohmann-json3-dev libxcb1-dev libfontconfig-dev
  clang-14 libclang-rt-14-dev clang-format clang-tidy lld ccache
  xvfb xauth imagemagick fonts-noto-cjk curl
  libqt6svg6
  dpkg-dev desktop-file-utils appstream man-db procps
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
