#!/usr/bin/env bash
# Renders the program's icon, resources/icon/varnelo.svg, into the PNGs beside it (the sizes
# the desktop's icon theme asks for; the 32 px one is also what the window shows) and into
# resources/varnelo.ico for Windows. Run it after changing the SVG and commit what it writes.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh pictures
cd resources
for size in 16 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" --output "icon/varnelo-$size.png" icon/varnelo.svg
done
convert icon/varnelo-{256,48,32,16}.png varnelo.ico
