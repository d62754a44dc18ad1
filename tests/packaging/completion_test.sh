#!/usr/bin/env bash
# The bash completion of barvane-cli, as bash runs it: `complete -p` names the function, which is
# called the way readline calls it, with COMP_WORDS and COMP_CWORD.
#   completion_test.sh COMPLETION_FILE BARVANE_CLI
set -euo pipefail
completion=$1
cli=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$cli" demo "$scratch/my demo" >/dev/null
mkdir -p "$scratch/other folder"

exec bash --norc --noprofile -s -- "$completion" "$(dirname "$cli")" "$scratch" <<'SCRIPT'
set -u
completion=$1
PATH=$2:$PATH
scratch=$3
source "$completion"
failures=0

registration=$(complete -p barvane-cli) || { echo "FAIL: no completion for barvane-cli" >&2; exit 1; }
function=$(sed -n 's/.*-F \([^ ]*\) .*/\1/p' <<<"$registration")
[ -n "$function" ] || { echo "FAIL: '$registration' names no function" >&2; exit 1; }

# Completes the last word of the line; prints one candidate a line, sorted.
complete_line() {
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    "$function" barvane-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    [ ${#COMPREPLY[@]} -eq 0 ] || printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort
}
expect() {
    local want=$1
    shift
    local got
    got=$(complete_line "$@")
    if [ "$got" != "$want" ]; then
        echo "FAIL: completing '$*'" >&2
        echo "  want: $(tr '\n' '|' <<<"$want")" >&2
        echo "  got:  $(tr '\n' '|' <<<"$got")" >&2
        failures=$((failures + 1))
    fi
}
demo="$scratch/my demo"
quoted=$(printf '%q' "$demo")

# A verb, and the options that stand before one.
expect "symbols" barvane-cli sy
expect "split
splits" barvane-cli spl
expect "--encoding
--help
--list-options
--version" barvane-cli --
expect "undo" barvane-cli help un
# Folders, also with a blank in the name typed with a backslash.
expect "$scratch/my demo
$scratch/other folder" barvane-cli symbols "$scratch/"
expect "$scratch/my demo" barvane-cli bars "$scratch/my\\ "
# The folder export writes into, and its options.
expect "$scratch/my demo
$scratch/other folder" barvane-cli export "$demo" --out "$scratch/"
expect "--from" barvane-cli export "$demo" --fr
expect "" barvane-cli export "$demo" --from 20
# The keys of the portfolio on the line: symbols and issue names, in any letter case typed; not
# the sub-directory entry.
expect "BERKSHIRE HATH A
BERKSHIRE HATH B
BRK A
BRK B" barvane-cli bars "$quoted" b
expect "ACME
ACME 5 MINUTE
ACME 5M
ACME INDUSTRIES" barvane-cli report "$quoted" AC
expect "INITECH" barvane-cli edit "$quoted" ini
expect "" barvane-cli bars "$quoted" FUNDS
# After the key: the verb's options; an option's value gets nothing; a key after options too.
expect "--close" barvane-cli edit "$quoted" ACME 2024-12-31 --cl
expect "" barvane-cli edit "$quoted" ACME 2024-12-31 --close ""
expect "--price" barvane-cli adjust "$quoted" CL 2024-01-02 2024-01-05 --pr
expect "CL
CRUDE OIL" barvane-cli split "$quoted" c
# No key without a portfolio, and none for arguments that are not keys.
expect "" barvane-cli bars "$scratch/other folder" A
expect "" barvane-cli edit "$quoted" ACME ""
expect "" barvane-cli nosuch x

# Every option of every verb completes, whole and from its first letters, after the verb and after
# the verb's arguments; one already given is not offered again.
checked=0
while IFS=$'\t' read -r kind verb option _; do
    [ "$kind" = option ] || continue
    for typed in "$option" "${option:0:3}"; do
        got=$(complete_line barvane-cli "$verb" "$typed")
        grep -qxF -- "$option" <<<"$got" || {
            echo "FAIL: '$verb $typed' does not complete to $option (got: $(tr '\n' ' ' <<<"$got"))" >&2
            failures=$((failures + 1))
        }
    done
    got=$(complete_line barvane-cli "$verb" "$quoted" ACME "$option" x -)
    [ "$option" = --help ] || ! grep -qxF -- "$option" <<<"$got" || {
        echo "FAIL: '$verb' offers $option a second time" >&2
        failures=$((failures + 1))
    }
    checked=$((checked + 1))
done < <(barvane-cli --list-options)
[ "${checked:-0}" -gt 20 ] || { echo "FAIL: barvane-cli --list-options lists too few options" >&2; exit 1; }

# Values: files after chart's --out, the choices of --periodicity and --encoding, check names after
# --only, also after a comma and after "--name=" (as one word, and as readline splits it).
touch "$scratch/chart.png"
expect "$scratch/chart.png" barvane-cli chart "$quoted" ACME --out "$scratch/ch"
expect "--out=$scratch/chart.png" barvane-cli chart "$quoted" ACME "--out=$scratch/ch"
expect "$scratch/chart.png" barvane-cli chart "$quoted" ACME --out = "$scratch/ch"
expect "D
I
M
W" barvane-cli import "$quoted" x.csv --periodicity ""
expect "windows-1250
windows-1251
windows-1252
windows-1253
windows-1254
windows-1256
windows-1257" barvane-cli bars "$quoted" ACME --encoding win
expect "windows-1251" barvane-cli --encoding windows-1251
expect "symbols" barvane-cli --encoding windows-1251 sym
expect "ACME
ACME 5 MINUTE
ACME 5M
ACME INDUSTRIES" barvane-cli --encoding=windows-1252 bars "$quoted" AC
expect "out-of-order,duplicate
out-of-order,duplicate-symbol" barvane-cli check "$quoted" --only out-of-order,dup
expect "--only=out-of-order" barvane-cli check "$quoted" --only=out-of
expect "duplicate
duplicate-symbol" barvane-cli check "$quoted" --only = dup
expect "count-mismatch" barvane-cli check "$quoted" --fix coun
# A CSV file for import and append; after "--" every word is an argument.
expect "$scratch/chart.png" barvane-cli import "$quoted" "$scratch/cha"
expect "" barvane-cli bars -- --f

[ "$failures" -eq 0 ] || exit 1
echo "completion: $registration"
SCRIPT
