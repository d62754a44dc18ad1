#!/usr/bin/env bash
# Draws the README's screenshots, docs/main-window.png and docs/split-search.png, on Qt's offscreen
# platform (no display needed): the main window on a fresh demo portfolio, and the split search
# with its first result shown; and docs/chart.png, the chart barvane-cli chart draws of the demo's
# GLBX, whose unrecorded split it marks. The demo is made in /tmp/barvane-demo (or
# $BARVANE_SCREENSHOT_DEMO), so the pictures show that path, and removed afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
demo=${BARVANE_SCREENSHOT_DEMO:-/tmp/barvane-demo}
if [ -e "$demo" ]; then
    echo "screenshots.sh: $demo exists already; remove it or set BARVANE_SCREENSHOT_DEMO" >&2
    exit 1
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBARVANE_WITH_QT=ON -DBARVANE_SANITIZE=OFF >/dev/null
cmake --build build -j "$(nproc)" --target barvane_screenshots barvane-cli barvane
config=$(mktemp -d)
trap 'rm -rf "$demo" "$config"' EXIT
build/cli/barvane-cli demo "$demo" >/dev/null
QT_QPA_PLATFORM=offscreen build/docs/barvane_screenshots "$demo" docs 2>/dev/null
# The chart in the program's own style and date layout, whatever the user chose.
XDG_CONFIG_HOME="$config" build/cli/barvane-cli chart "$demo" GLBX --out docs/chart.png --size 1000x520
