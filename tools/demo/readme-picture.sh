#!/usr/bin/env bash
# The README's picture: the window as the two main jobs leave it, side by
# side: on Linux (out/demo, `bash scripts/demo.sh --headless`) and
# tarnwick.exe under Wine with its page drawn by Chromium (out/demo-windows,
# `bash scripts/demo.sh --windows`), each idle before Start.
set -euo pipefail
cd "$(dirname "$0")/../.."
convert \
  \( out/demo/1-idle.png -background white -gravity south -splice 0x28 -pointsize 16 -annotate +0+4 'Linux: GTK and WebKitGTK' \) \
  \( -size 16x1 xc:white \) \
  \( out/demo-windows/1-idle.png -background white -gravity south -splice 0x28 -pointsize 16 -annotate +0+4 'Windows: tarnwick.exe under Wine, drawn by Chromium' \) \
  -gravity north -background white +append -depth 8 docs/tarnwick-linux-and-windows.png
echo "docs/tarnwick-linux-and-windows.png"
