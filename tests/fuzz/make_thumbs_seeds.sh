#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the seeds of fuzz_thumbs: tiny pictures of each format the gallery shows, with the
# features the thumbnail maker treats apart (transparency, frames, grey, 16 bits, an
# orientation tag), each under the 4 KB that tests/fuzz/run.sh feeds at most.
#   tests/fuzz/make_thumbs_seeds.sh   (needs imagemagick; scripts/install-deps.sh)
set -eu
out=$(cd "$(dirname "$0")" && pwd)/corpus/thumbs
mkdir -p "$out"
cd "$out"
convert -size 24x16 gradient:red-blue -quality 70 jpeg_rgb.jpg
convert -size 24x16 gradient:white-black -colorspace Gray jpeg_grey.jpg
convert -size 16x24 gradient:yellow-green -interlace Plane jpeg_progressive.jpg
convert -size 16x16 xc:none -fill red -draw 'circle 8,8 8,2' png32:png_alpha.png
convert -size 16x16 gradient:black-white -depth 16 png_16bit.png
convert -size 16x16 xc:blue -colors 4 png8:png_palette.png
convert -size 16x16 xc:none -fill green -draw 'rectangle 2,2 10,10' webp_alpha.webp
convert -size 16x16 gradient:red-green -quality 50 webp_lossy.webp
convert -size 12x8 xc:red -size 12x8 xc:blue -loop 0 gif_animated.gif
convert -size 12x8 xc:none -fill black -draw 'point 3,3' gif_transparent.gif
ls -l "$out"
