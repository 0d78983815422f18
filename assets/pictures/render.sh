#!/usr/bin/env bash
# Re-renders the committed pictures from their SVG sources (needs librsvg2-bin and
# imagemagick; only used when a picture is redrawn, never by the build).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
rsvg-convert -w 512 -h 512 -o logo-pardeno.png logo-pardeno.svg
rsvg-convert -w 1280 -h 800 -o classic/pos_loading_art_clean.png classic/pos_loading_art_clean.svg
# The loading animation turns the ring of the frame picture one dot per frame.
tmp="$(mktemp -d)"
for i in $(seq 0 11); do
  python3 - "$i" classic/pos_loading_paga_frame.svg > "$tmp/f.svg" <<'PY'
import math, re, sys
frame = int(sys.argv[1]); src = open(sys.argv[2]).read()
def shade(m):
    idx = shade.n; shade.n += 1
    age = (frame - idx) % 12
    return 'r="%d" fill="#00677a" fill-opacity="%.2f"' % (16 if age == 0 else 13, max(0.15, 1 - age / 12 * 1.3))
shade.n = 0
print(re.sub(r'r="1[36]" fill="#00677a" fill-opacity="[0-9.]+"', shade, src))
PY
  rsvg-convert -w 260 -h 260 -o "$tmp/f$(printf %02d "$i").png" "$tmp/f.svg"
done
convert -delay 8 -loop 0 -dispose Background "$tmp"/f*.png classic/pos_loading_paga.gif
rm -rf "$tmp"
