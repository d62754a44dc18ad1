#!/usr/bin/env bash
# scripts/run.sh on a machine without a display: it says how to run Barvane and exits 1 before it
# builds or writes anything.
#   run_script_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
before=$(cd "$source_dir" && ls -a)
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$scratch" BARVANE_DEMO_DIR="$scratch/demo" \
    bash "$source_dir/scripts/run.sh" >"$scratch/out" 2>"$scratch/err" || status=$?
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
[ "$status" -eq 1 ] || fail "run.sh exited $status, not 1"
[ ! -s "$scratch/out" ] || fail "run.sh wrote on standard output: $(cat "$scratch/out")"
grep -q "no display" "$scratch/err" || fail "run.sh does not say that there is no display: $(cat "$scratch/err")"
grep -q "xvfb-run -a bash scripts/run.sh" "$scratch/err" || fail "run.sh does not name xvfb-run"
grep -q "desktop session" "$scratch/err" || fail "run.sh does not name a desktop session"
[ ! -e "$scratch/demo" ] || fail "run.sh made the demo portfolio"
[ "$(cd "$source_dir" && ls -a)" = "$before" ] || fail "run.sh wrote into the source tree"
[ "$failures" -eq 0 ] || exit 1
echo "run.sh without a display: $(head -n 1 "$scratch/err")"
