#!/usr/bin/env bash
# The screenshot program draws both pictures of the demo portfolio, as PNG files of a sensible size.
#   screenshots_test.sh BARVANE_SCREENSHOTS BARVANE_CLI
set -euo pipefail
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$2" demo "$scratch/barvane-demo" >/dev/null
"$1" "$scratch/barvane-demo" "$scratch/out" >/dev/null
for picture in main-window split-search; do
    file=$scratch/out/$picture.png
    [ -s "$file" ] || { echo "FAIL: $picture.png was not written" >&2; exit 1; }
    # PNG signature, then the IHDR chunk's width and height (big-endian) at bytes 16..23.
    [ "$(head -c 8 "$file" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
        { echo "FAIL: $picture.png is no PNG" >&2; exit 1; }
    read -r width height < <(od -An -j16 -N8 -tu1 "$file" |
        awk '{ print $1*16777216 + $2*65536 + $3*256 + $4, $5*16777216 + $6*65536 + $7*256 + $8 }')
    if [ "$width" -lt 600 ] || [ "$height" -lt 400 ]; then
        echo "FAIL: $picture.png is only ${width}x$height" >&2
        exit 1
    fi
    echo "$picture.png: ${width}x$height"
done
