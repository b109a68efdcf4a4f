#!/bin/sh
# Makes the bitmap files the DIB reader's tests load, with ImageMagick 6 (`convert`), and a
# `txt:` dump of each, which gives the pixels the reader must produce. Run it in this folder;
# the files are checked in, so the tests never need ImageMagick.
set -eu
python3 - <<'PY'
w, h = 9, 6
rows = bytearray()
for y in range(h):
    for x in range(w):
        rows += bytes([(x * 29 + y * 7) % 256, (y * 41 + x * 3) % 256, (x * y * 13 + 50) % 256])
open("source.ppm", "wb").write(b"P6\n%d %d\n255\n" % (w, h) + rows)
PY
convert source.ppm -type bilevel bits1_v4.bmp
convert source.ppm -colors 16 -type palette bits4_v5.bmp
convert source.ppm -colors 40 -type palette -compress none bits8_v5.bmp
convert source.ppm -colors 40 -type palette -compress rle BMP3:bits8_rle.bmp
convert source.ppm -define bmp:subtype=RGB565 bits16_565.bmp
convert source.ppm -type truecolor bits24_v5.bmp
convert source.ppm -alpha set -channel A -fx "0.5+i/20" +channel bits32_v5.bmp
convert source.ppm -colors 40 -type palette BMP2:bits8_os2.bmp
rm source.ppm
for f in *.bmp; do
    convert "$f" -alpha off "txt:${f%.bmp}.txt"
done
