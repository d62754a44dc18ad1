#!/usr/bin/env bash
# Installs, from Debian's archive, whatever the build, the tests, the package and the program need and
# is missing: also on a minimal Debian 12 (scripts/check-minimal-debian.sh tries it on one). CPack's
# Debian package needs file and dpkg-shlibdeps (dpkg-dev); the package's test runs lintian.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  qt6-base-dev qt6-svg-dev libgl-dev qt6-qpa-plugins
  clang libclang-rt-14-dev
  xdg-utils fonts-dejavu-core
  locales
  dpkg-dev desktop-file-utils appstream man-db
  file lintian
  xvfb xauth
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
