#!/usr/bin/env bash
# Re-renders the program icon at the sizes desktops look up (needs librsvg2-bin; only used
# when the icon is redrawn, never by the build).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
for size in 16 24 32 48 64 128 256 512; do
  mkdir -p "icons/${size}x${size}"
  rsvg-convert -w "$size" -h "$size" -o "icons/${size}x${size}/velmora-desk.png" velmora-desk.svg
done
