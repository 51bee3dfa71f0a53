#!/usr/bin/env bash
# Regenerates the PNG renderings of the program's icon and about-box picture
# from their SVG sources. The PNGs are committed, so a build never needs this;
# run it after editing resources/icons/tolvane.svg or resources/images/about.svg.
# Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
res="$here/resources"

if ! command -v rsvg-convert >/dev/null; then
    echo "rsvg-convert not found: install the Debian package librsvg2-bin." >&2
    exit 1
fi

for size in 16 22 24 32 48 64 128 256; do
    dir="$res/icons/hicolor/${size}x${size}/apps"
    mkdir -p "$dir"
    rsvg-convert -w "$size" -h "$size" "$res/icons/tolvane.svg" -o "$dir/tolvane.png"
done

# Twice the box's 60 by 75 picture frame, so it stays sharp on high-DPI screens.
rsvg-convert -w 120 -h 150 "$res/images/about.svg" -o "$res/images/about.png"
echo "Rendered icons and about picture under $res" >&2
