#!/usr/bin/env bash
# Renders the PNGs the program embeds from their SVG sources. Run it after changing a picture
# and commit both; the build itself needs no SVG renderer.
# Needs rsvg-convert (Debian: librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"

for svg in icons/*.svg; do
    for size in 16 32 48 64; do
        rsvg-convert -w "$size" -h "$size" -o "${svg%.svg}-$size.png" "$svg"
    done
done
for svg in toolbar/*.svg; do
    for size in 16 32; do
        rsvg-convert -w "$size" -h "$size" -o "${svg%.svg}-$size.png" "$svg"
    done
done
# The About pictures keep their own sizes: their light grey is the colour left out when drawn.
# The @2x ones are for screens at twice the scale.
for svg in bitmaps/*.svg; do
    rsvg-convert -o "${svg%.svg}.png" "$svg"
    rsvg-convert -z 2 -o "${svg%.svg}@2x.png" "$svg"
done
