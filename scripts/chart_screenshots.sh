#!/usr/bin/env bash
# Pictures of the chart pane as a user sees it, read back from an X display (Xvfb): the main window
# on a fresh demo portfolio with a daily security's chart and with an intraday one's, the pointer on
# a bar. They are written to OUT_DIR (build/chart-screenshots by default) for a person to look at;
# the README's chart comes from barvane-cli chart instead (scripts/screenshots.sh).
#   bash scripts/chart_screenshots.sh [OUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/chart-screenshots}
command -v xvfb-run >/dev/null || { echo "chart_screenshots.sh: xvfb-run is missing: bash scripts/setup.sh" >&2; exit 1; }
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBARVANE_WITH_QT=ON -DBARVANE_SANITIZE=OFF >/dev/null
cmake --build build -j "$(nproc)" --target barvane_chart_screenshots barvane-cli
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
build/cli/barvane-cli demo "$scratch/barvane-demo" >/dev/null
XDG_CONFIG_HOME="$scratch/config" QT_QPA_PLATFORM=xcb \
    xvfb-run -a -s "-screen 0 1280x1024x24" build/docs/barvane_chart_screenshots "$scratch/barvane-demo" "$out"
