#!/usr/bin/env bash
# Builds the desktop program and starts it; arguments go to the program (a folder to browse). Without
# arguments it starts on a demo portfolio, which it first creates under the home folder
# ($BARVANE_DEMO_DIR, by default ~/barvane-demo) unless that folder already exists.
set -euo pipefail
cd "$(dirname "$0")/.."
# Without a display Qt can only abort; say how to run it instead.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  cat >&2 <<'EOF'
run.sh: no display: Barvane is a desktop program and needs one (neither DISPLAY nor WAYLAND_DISPLAY
is set). Run it in a desktop session, or on a machine without one under a virtual X server:
    xvfb-run -a bash scripts/run.sh [FOLDER]
(xvfb-run comes with scripts/setup.sh). barvane-cli needs no display: build/cli/barvane-cli --help.
EOF
  exit 1
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBARVANE_WITH_QT=ON -DBARVANE_SANITIZE=OFF >/dev/null
cmake --build build -j "$(nproc)" --target barvane barvane-cli
if [ $# -eq 0 ]; then
  demo="${BARVANE_DEMO_DIR:-$HOME/barvane-demo}"
  if [ ! -e "$demo" ]; then
    build/cli/barvane-cli demo "$demo"
  fi
  set -- "$demo"
fi
exec build/shell/barvane "$@"
