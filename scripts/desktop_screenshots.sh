#!/usr/bin/env bash
# Pictures of the desktop on a portfolio of 2,846 securities, read back from an X display (Xvfb at
# 1280x800): the filtered symbols list, an append's problems, a repair's progress window, the check after it,
# its summary and the main window after it. They are written
# to OUT_DIR (build/desktop-screenshots by default) for a person to look at.
#   bash scripts/desktop_screenshots.sh [OUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/desktop-screenshots}
command -v xvfb-run >/dev/null || { echo "desktop_screenshots.sh: xvfb-run is missing: bash scripts/setup.sh" >&2; exit 1; }
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBARVANE_WITH_QT=ON -DBARVANE_SANITIZE=OFF >/dev/null
cmake --build build -j 6 --target barvane_desktop_screenshots
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
XDG_CONFIG_HOME="$scratch/config" QT_QPA_PLATFORM=xcb \
    xvfb-run -a -s "-screen 0 1280x800x24" build/docs/barvane_desktop_screenshots "$out"
