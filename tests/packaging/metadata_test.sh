#!/usr/bin/env bash
# The licence and release facts the package and the software centres read agree with each other and
# with the project: GPL-3.0-or-later in LICENSE, the copyright file and the AppStream file; one
# AppStream release per version of the changelog, the newest the project's version; a lowercase
# AppStream id; a desktop entry that cannot become the program for every folder.
#   metadata_test.sh SOURCE_DIR VERSION
set -euo pipefail
source_dir=$1
version=$2
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
metainfo=$source_dir/resources/org.barvane.barvane.metainfo.xml
desktop=$source_dir/resources/barvane.desktop
copyright=$source_dir/packaging/copyright
changelog=$source_dir/packaging/changelog

cmp -s "$source_dir/LICENSE" /usr/share/common-licenses/GPL-3 || fail "LICENSE is not the GPL version 3"
head -n 1 "$copyright" | grep -qx "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ||
    fail "the copyright file is not machine-readable"
[ "$(sed -n '/^Files: \*$/,/^$/s/^License: //p' "$copyright")" = "GPL-3+" ] ||
    fail "the copyright file does not put every file under GPL-3+"
grep -q "^ License, or (at your option) any later version.$" "$copyright" || fail "the copyright file lacks the GPL-3+ text"
grep -q '/usr/share/common-licenses/GPL-3"' "$copyright" || fail "the copyright file does not point at GPL-3"

grep -qx "  <project_license>GPL-3.0-or-later</project_license>" "$metainfo" || fail "no <project_license>"
grep -qx "  <metadata_license>CC0-1.0</metadata_license>" "$metainfo" || fail "no permissive <metadata_license>"
id=$(sed -n 's:^  <id>\(.*\)</id>$:\1:p' "$metainfo")
[ -n "$id" ] && [ "$id" = "${id,,}" ] || fail "the AppStream id '$id' is not lower case"
[ "$(basename "$metainfo")" = "$id.metainfo.xml" ] || fail "the AppStream file is not named after its id"

# The changelog's versions, newest first, and the AppStream releases, newest first, are the same.
changelog_versions=$(sed -n 's/^barvane (\([^)]*\)) .*/\1/p' "$changelog")
release_versions=$(sed -n 's/^ *<release version="\([^"]*\)".*/\1/p' "$metainfo")
[ -n "$changelog_versions" ] || fail "the changelog names no version"
[ "$changelog_versions" = "$release_versions" ] ||
    fail "changelog versions ($(tr '\n' ' ' <<<"$changelog_versions")) differ from AppStream releases ($(tr '\n' ' ' <<<"$release_versions"))"
[ "$(head -n 1 <<<"$changelog_versions")" = "$version" ] || fail "the newest changelog entry is not $version"
# Each release's date is the day of its changelog entry.
while read -r entry; do
    day=$(date -u -d "$(sed -n "/^barvane ($entry)/,/^ -- /s/^ -- .*>  //p" "$changelog")" +%F)
    grep -q "<release version=\"$entry\" date=\"$day\">" "$metainfo" || fail "release $entry is not dated $day"
done <<<"$changelog_versions"
dpkg-parsechangelog -l "$changelog" >/dev/null 2>&1 || fail "dpkg-parsechangelog cannot read the changelog"

grep -q "^MimeType=.*inode/directory" "$desktop" && fail "the desktop entry declares itself for folders"
grep -q "^MimeType=" "$desktop" && fail "the desktop entry declares MIME types: $(grep '^MimeType=' "$desktop")"

[ "$failures" -eq 0 ] || exit 1
echo "licence GPL-3.0-or-later; releases: $(tr '\n' ' ' <<<"$release_versions"); AppStream id $id"
