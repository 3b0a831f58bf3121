#!/bin/sh
# Renders the icon's PNG sizes for the hicolor theme from quelvan.svg (with
# rsvg-convert, from librsvg2-bin). The PNGs are kept in the repository, so
# that building and installing need no SVG renderer; run this after
# changing the SVG. `render-pngs.sh DIR` renders into DIR instead (CI
# compares such a fresh rendering with the kept one).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here}
for size in $(cat "$here/sizes"); do
    rsvg-convert -w "$size" -h "$size" "$here/quelvan.svg" -o "$out/quelvan-$size.png"
done
