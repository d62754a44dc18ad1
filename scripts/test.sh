#!/usr/bin/env bash
# Builds everything and runs every test: the normal build, then the library and logic again under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBARVANE_WITH_QT=ON -DBARVANE_SANITIZE=OFF -DBARVANE_BENCHMARKS=ON >/dev/null
cmake --build build -j "$jobs"
QT_QPA_PLATFORM=offscreen ctest --test-dir build --no-tests=error --output-on-failure -j "$jobs"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBARVANE_SANITIZE=ON -DBARVANE_WITH_QT=OFF \
  -DBARVANE_BENCHMARKS=OFF >/dev/null
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan --no-tests=error --output-on-failure -j "$jobs"
