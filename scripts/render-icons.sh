#!/usr/bin/env bash
# Renders the application icon (resources/icons/skywren.svg) into the PNG sizes that are
# installed into the hicolor theme (data/icons). Run after changing the SVG; needs
# rsvg-convert (Debian: librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/.."
command -v rsvg-convert >/dev/null || { echo "render-icons: rsvg-convert is needed (apt-get install librsvg2-bin)" >&2; exit 1; }
for size in 16 22 24 32 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" resources/icons/skywren.svg -o "data/icons/org.skywren.Skywren-$size.png"
done
