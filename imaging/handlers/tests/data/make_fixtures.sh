#!/usr/bin/env bash
# Regenerates the fixtures of the format handler tests: images written by
# ImageMagick and netpbm, those no tool writes (handmade.py), and a metafile
# written by our own saver (paxelconv of the build given, default
# build/default). The fuzz targets' corpora are these folders.
set -euo pipefail
cd "$(dirname "$0")"
bin=$(cd ../../../../build/${1:-default}/bin && pwd)
src=(-seed 5 -size 29x17 plasma:fractal)
rm -f gif/* bmp/* met/*

convert "${src[@]}" -colors 200 gif/plasma.gif
convert "${src[@]}" -colors 200 GIF87:gif/plasma87.gif
convert "${src[@]}" -colors 200 -interlace GIF gif/interlaced.gif
convert "${src[@]}" -colors 4 gif/four.gif
convert "${src[@]}" -monochrome gif/mono.gif
convert "${src[@]}" -colors 8 -crop 13x9+4+3 gif/offset.gif   # keeps the page: 29x17, image at 4,3
convert "${src[@]}" -colors 200 ppm:- | pamtogif > gif/netpbm.gif 2>/dev/null

convert "${src[@]}" -colors 200 BMP2:bmp/os2-8.bmp
convert "${src[@]}" -type TrueColor BMP2:bmp/os2-24.bmp
convert "${src[@]}" -monochrome BMP2:bmp/os2-1.bmp
convert "${src[@]}" -colors 16 BMP3:bmp/win-4.bmp
convert "${src[@]}" -colors 200 -compress RLE BMP3:bmp/win-rle8.bmp
convert "${src[@]}" -type TrueColor BMP3:bmp/win-24.bmp
convert "${src[@]}" -colors 200 ppm:- | ppmtobmp -windows -bpp 8 > bmp/netpbm-win-8.bmp 2>/dev/null
convert "${src[@]}" ppm:- | ppmtobmp -os2 > bmp/netpbm-os2-24.bmp 2>/dev/null

python3 handmade.py

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/run" && chmod 700 "$work/run"
export TESSARO_RUNTIME_DIR=$work/run TESSARO_USER_PROFILE=$work/user.ini TESSARO_SYSTEM_PROFILE=$work/system.ini
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work/run
"$bin/pxlinsta" -i PXLFMT16 >/dev/null
convert -size 7x5 gradient:red-blue "$work/small.gif"
"$bin/paxelconv" "$work/small.gif" met/small.met
