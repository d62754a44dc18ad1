#!/usr/bin/env bash
# Makes the Debian package from the build, unpacks it into a temporary root with dpkg -x and runs
# the programs from there; checks the package's files and dependencies.
#   package_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log" >&2; exit 1; }
deb=$(find "$scratch/out" -maxdepth 1 -name 'barvane_*.deb')
[ -n "$deb" ] || { cat "$scratch/cpack.log" >&2; echo "FAIL: no barvane_*.deb" >&2; exit 1; }
root=$scratch/root
dpkg -x "$deb" "$root"

# The programs run from the unpacked root, without a display.
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/barvane-cli" --version) ||
    fail "barvane-cli --version failed"
[ "$out" = "barvane-cli $version" ] || fail "barvane-cli --version printed '$out'"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/barvane" --version) ||
    fail "barvane --version failed"
[ "$out" = "barvane $version" ] || fail "barvane --version printed '$out'"
"$root/usr/bin/barvane-cli" demo "$scratch/demo" >/dev/null || fail "barvane-cli demo failed"
[ "$("$root/usr/bin/barvane-cli" symbols "$scratch/demo" | head -n 1 | cut -f 2)" = ACME ] ||
    fail "barvane-cli symbols does not list the demo's first security"

for file in usr/bin/barvane usr/bin/barvane-cli \
    usr/share/barvane/barvane.html \
    usr/share/applications/barvane.desktop \
    usr/share/icons/hicolor/scalable/apps/barvane.svg \
    usr/share/metainfo/org.barvane.barvane.metainfo.xml \
    usr/share/man/man1/barvane.1.gz usr/share/man/man1/barvane-cli.1.gz \
    usr/share/bash-completion/completions/barvane-cli \
    usr/share/doc/barvane/copyright usr/share/doc/barvane/changelog.gz; do
    [ -f "$root/$file" ] || fail "the package lacks /$file"
done
# Nothing outside /usr, and nothing of the build or the tests.
extra=$(cd "$root" && find . -mindepth 1 -maxdepth 1 ! -name usr)
[ -z "$extra" ] || fail "files outside /usr: $extra"
extra=$(cd "$root" && find . -type f | grep -E 'test|bench|fuzz|help-to-man|\.a$' || true)
[ -z "$extra" ] || fail "build or test files in the package: $extra"
# Stripped, without the compiler's .comment, and hardened as Debian builds its programs: relocations
# read-only after start (relro, bind now), stack canaries, checked string and memory functions, PIE.
for program in barvane barvane-cli; do
    file=$root/usr/bin/$program
    sections=$(readelf -SW "$file")
    grep -q '\.symtab' <<<"$sections" && fail "$program is not stripped"
    grep -q '\.comment' <<<"$sections" && fail "$program has a .comment section"
    readelf -lW "$file" | grep -q GNU_RELRO || fail "$program has no relro segment"
    readelf -dW "$file" | grep -Eq 'BIND_NOW|FLAGS_1.* NOW' || fail "$program is not linked with -z now"
    symbols=$(readelf --dyn-syms -W "$file")
    grep -q ' __stack_chk_fail' <<<"$symbols" || fail "$program has no stack protector"
    grep -Eq ' __[a-z]+_chk(@| )' <<<"$symbols" || fail "$program calls no fortified function"
    readelf -hW "$file" | grep -q 'DYN (' || fail "$program is not position independent"
done

# Lintian, pedantic: no error and no warning. The information tags are printed, not failed.
lintian_status=0
lintian --pedantic --display-info --fail-on error,warning "$deb" >"$scratch/lintian.txt" 2>"$scratch/lintian.err" ||
    lintian_status=$?
[ "$lintian_status" -eq 0 ] ||
    fail "lintian exited $lintian_status: $(cat "$scratch/lintian.txt" "$scratch/lintian.err")"
grep -Eq '^[EW]: ' "$scratch/lintian.txt" && fail "lintian: $(grep -E '^[EW]: ' "$scratch/lintian.txt")"

# The shipped data files pass their validators; the manual pages show.
desktop-file-validate "$root/usr/share/applications/barvane.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.barvane.barvane.metainfo.xml" >/dev/null ||
    fail "appstreamcli validate"
for page in barvane barvane-cli; do
    MANPAGER=cat man -l "$root/usr/share/man/man1/$page.1.gz" | grep -q "^NAME" || fail "man -l $page.1.gz"
done

# Control data: the Qt 6 runtime, found by dpkg-shlibdeps, and the SVG plugins named by hand.
info=$(dpkg-deb -f "$deb" Package Version Architecture Depends)
depends=$(dpkg-deb -f "$deb" Depends)
for package in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6; do
    tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//' | grep -qxF "$package" ||
        fail "Depends lacks $package: $depends"
done
[ "$(dpkg-deb -f "$deb" Package)" = barvane ] || fail "the package is not named barvane"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"

[ "$failures" -eq 0 ] || exit 1
echo "$(basename "$deb"): $(tr '\n' ' ' <<<"$info")"
echo "lintian: $(grep -c '^I: ' "$scratch/lintian.txt" || true) information tags:"
sed 's/^/  /' "$scratch/lintian.txt"
