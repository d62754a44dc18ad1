#!/usr/bin/env bash
# Builds the desktop program and starts it; arguments go to the program (a folder to browse).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBARVANE_WITH_QT=ON -DBARVANE_SANITIZE=OFF >/dev/null
cmake --build build -j "$(nproc)" --target barvane
exec build/shell/barvane "$@"
