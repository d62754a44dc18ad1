#!/usr/bin/env bash
# The manual pages made at build time: man -l shows each without a roff warning, and barvane-cli's
# page names every verb its --help names.
#   man_pages_test.sh MAN_DIR BARVANE_CLI [BARVANE]
set -euo pipefail
man_dir=$1
cli=$2
desktop=${3:-}
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

pages=(barvane-cli)
[ -n "$desktop" ] && pages+=(barvane)
for name in "${pages[@]}"; do
    page=$man_dir/$name.1
    [ -f "$page" ] || { fail "$page is missing"; continue; }
    [ -f "$page.gz" ] || fail "$page.gz is missing"
    # Without a warning in a terminal of 80 columns, and in narrower and wider ones.
    for width in 60 80 100; do
        shown=$(MANWIDTH=$width MANPAGER=cat PAGER=cat man --warnings -l "$page" 2>"$man_dir/$name.warnings") ||
            fail "man -l $page failed"
        if [ -s "$man_dir/$name.warnings" ]; then
            fail "roff warnings for $name at $width columns: $(cat "$man_dir/$name.warnings")"
        fi
    done
    # Each page names the other; a build without the desktop program has only the one.
    headings=(NAME SYNOPSIS DESCRIPTION)
    [ -n "$desktop" ] && headings+=("SEE ALSO")
    for heading in "${headings[@]}"; do
        grep -q "^$heading" <<<"$shown" || fail "$name: no $heading section"
    done
    grep -Eq "^ +$name +- " <<<"$shown" || fail "$name: NAME does not name $name"
    # whatis shows NAME's one line: it must be whole, not a sentence cut off.
    name_lines=$(sed -n '/^NAME/,/^[A-Z]/{/^ /p}' <<<"$shown")
    [ "$(wc -l <<<"$name_lines")" -eq 1 ] || fail "$name: NAME is not one line: $name_lines"
    grep -q '[,(]$' <<<"$name_lines" && fail "$name: NAME ends mid-sentence: $name_lines"
    # The compressed page is the same page.
    [ "$(gzip -dc "$page.gz")" = "$(cat "$page")" ] || fail "$name: $page.gz differs from $page"
done

# Every usage line of barvane-cli --help is in the page's synopsis.
shown=$(MANWIDTH=200 MANPAGER=cat man -l "$man_dir/barvane-cli.1" | tr -s ' ')
while read -r verb; do
    grep -q "^ barvane-cli $verb" <<<"$shown" || fail "barvane-cli.1 lacks the verb $verb"
done < <("$cli" --help | sed -n '/^Usage:/,/^$/s/^  barvane-cli \([a-z]*\) .*/\1/p')
# Every option of every verb is in that verb's synopsis line, and the options every verb takes are
# described in OPTIONS.
options_section=$(sed -n '/^OPTIONS/,/^[A-Z]/p' <<<"$shown")
checked=0
while IFS=$'\t' read -r kind verb option _; do
    [ "$kind" = option ] || continue
    checked=$((checked + 1))
    # The options every command takes are told once, under OPTIONS.
    case "$option" in --encoding | --help | --kept-states | --kept-megabytes) common=1 ;; *) common=0 ;; esac
    if [ "$common" = 1 ]; then
        grep -q -- "^ *$option" <<<"$options_section" || fail "barvane-cli.1: OPTIONS lacks $option"
        continue
    fi
    grep -q -- "^ barvane-cli $verb .*$option\b" <<<"$shown" ||
        fail "barvane-cli.1: the synopsis of $verb lacks $option"
done < <("$cli" --list-options)
[ "$checked" -gt 20 ] || fail "barvane-cli --list-options lists too few options"
grep -q "barvane-cli --version" <<<"$shown" || fail "barvane-cli.1 lacks --version"
grep -q "^EXIT STATUS" <<<"$shown" || fail "barvane-cli.1 has no EXIT STATUS"
if [ -n "$desktop" ]; then
    shown=$(MANWIDTH=200 MANPAGER=cat man -l "$man_dir/barvane.1")
    for option in --home --help --version FOLDER BARVANE.INI; do
        grep -q -- "$option" <<<"$shown" || fail "barvane.1 lacks $option"
    done
fi

[ "$failures" -eq 0 ] || exit 1
echo "manual pages: ${pages[*]} shown by man -l"
