#!/usr/bin/env bash
# Writes the seed corpus of jpeg_decoder_fuzz: ffmpeg's test picture (small, so that a seed stays
# inside the fuzzer's input length) compressed by cjpeg at every sampling the decoder takes, in
# grey, with restart markers, at high quality, progressive, cut short, with a restart interval
# the data does not follow, with APP1 and comment segments, and a 12-bit frame header.
# Run from the source root: fuzz/seeds/make_jpeg_decoder_corpus.sh fuzz/corpus
set -euo pipefail
out="$1/jpeg_decoder_fuzz"
mkdir -p "$out"
work=$(mktemp -d "${TMPDIR:-/tmp}/jpeg-seeds.XXXXXX")
trap 'rm -rf "$work"' EXIT
ffmpeg -v error -y -f lavfi -i testsrc2=size=66x48 -frames:v 1 "$work/t.ppm"
cjpeg -sample 2x2 "$work/t.ppm" >"$out/sample_2x2"
cjpeg -sample 2x1 "$work/t.ppm" >"$out/sample_2x1"
cjpeg -sample 1x2 "$work/t.ppm" >"$out/sample_1x2"
cjpeg -sample 1x1 "$work/t.ppm" >"$out/sample_1x1"
cjpeg -grayscale "$work/t.ppm" >"$out/grey"
cjpeg -sample 2x2 -restart 1 "$work/t.ppm" >"$out/restart_1"
cjpeg -sample 2x2 -quality 95 "$work/t.ppm" >"$out/quality_95"
cjpeg -progressive "$work/t.ppm" >"$out/progressive"
size=$(stat -c %s "$out/sample_2x2")
head -c $((size / 2)) "$out/sample_2x2" >"$out/cut_in_scan"
# The restart interval (one MCU row of 5) changed to 3.
python3 - "$out/restart_1" "$out/restart_not_followed" <<'PY'
import sys
b = bytearray(open(sys.argv[1], "rb").read())
i = b.index(b"\xff\xdd")
b[i + 4:i + 6] = (3).to_bytes(2, "big")
open(sys.argv[2], "wb").write(b)
PY
python3 - "$out/sample_2x2" "$out/app1_and_comment" <<'PY'
import sys
b = open(sys.argv[1], "rb").read()
app1 = b"\xff\xe1\x00\x10Exif\x00\x00MM\x00\x2a\x00\x00\x00\x08"
com = b"\xff\xfe\x00\x08camera"
open(sys.argv[2], "wb").write(b[:2] + app1 + com + b[2:])
PY
printf '\xff\xd8\xff\xc1\x00\x0b\x0c\x00\x10\x00\x10\x01\x01\x11\x00\xff\xd9' >"$out/precision_12"
