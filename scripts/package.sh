#!/usr/bin/env bash
# Builds the programs and their manual pages and makes the Debian package with CPack:
# build/barvane_<version>_<architecture>.deb. Install it with `sudo apt install ./build/barvane_*.deb`.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBARVANE_WITH_QT=ON -DBARVANE_SANITIZE=OFF >/dev/null
cmake --build build -j "$(nproc)" --target barvane barvane-cli barvane_man_page barvane-cli_man_page
cd build
cpack -G DEB
ls -1 "$PWD"/barvane_*.deb
