#!/usr/bin/env bash
# Renders every icon of this folder enlarged, each with its real-size copy
# in the corner and its name underneath, into one PNG to look at:
#   data/icons/make_sheet.sh OUT.png
# Needs ImageMagick (/usr/bin/convert, /usr/bin/montage).
set -euo pipefail
out=${1:?usage: make_sheet.sh OUT.png}
src=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
font=$(fc-match -f '%{file}' sans 2>/dev/null || true)
for f in "$src"/*.xpm; do
  n=$(basename "$f" .xpm)
  /usr/bin/convert "$f" -background '#f4f4f4' -flatten -filter point -resize 800% \
    \( "$f" -background white -flatten \) -gravity northeast -geometry +2+2 -composite \
    -gravity south -splice 0x16 ${font:+-font "$font"} -pointsize 11 -annotate +0+1 "$n" \
    "$tmp/$n.png"
done
/usr/bin/montage "$tmp"/*.png -tile 8x -geometry +6+6 -background '#f4f4f4' "$out"
