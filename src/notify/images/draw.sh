#!/usr/bin/env bash
# Draws the balloon's three 16 x 16 pictures (information, warning, error) with ImageMagick:
# drawn at 64 x 64 and scaled down, for smooth edges. Run from this folder.
set -euo pipefail

convert -size 64x64 xc:none \
  -fill '#1f5fbf' -stroke '#123c7a' -strokewidth 3 -draw 'circle 32,32 32,3' \
  -fill white -stroke none -draw 'roundrectangle 27,26 37,52 3,3' -draw 'circle 32,16 32,10' \
  -filter box -resize 16x16 -strip PNG32:balloonhint_info.png

convert -size 64x64 xc:none \
  -fill '#f4c20d' -stroke '#8a6a00' -strokewidth 3 -draw 'polygon 32,3 62,59 2,59' \
  -fill black -stroke none -draw 'roundrectangle 28,20 36,44 3,3' -draw 'circle 32,51 32,46' \
  -filter box -resize 16x16 -strip PNG32:balloonhint_warning.png

convert -size 64x64 xc:none \
  -fill '#d21f1f' -stroke '#7c0e0e' -strokewidth 3 -draw 'circle 32,32 32,3' \
  -stroke white -strokewidth 8 -draw 'line 20,20 44,44' -draw 'line 44,20 20,44' \
  -filter box -resize 16x16 -strip PNG32:balloonhint_error.png
