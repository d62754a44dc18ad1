#!/usr/bin/env bash
# Builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBARVANE_BENCHMARKS=OFF >/dev/null
cmake --build build -j "$(nproc)" --target barvane-cli
exec build/cli/barvane-cli --help
