#!/usr/bin/env bash
# Renders the emblem picture of the built-in page and the application icons
# from the one drawing, desktop/icons/emblem.svg.
#   make_emblem.sh [OUT_ROOT]   (default: the repository; files go to
#   OUT_ROOT/src/vendor/img and OUT_ROOT/desktop/icons)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
svg="$(cd "$here/../.." && pwd)/desktop/icons/emblem.svg"
root=${1:-$(cd "$here/../.." && pwd)}
py=/usr/bin/python3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

mkdir -p "$root/src/vendor/img" "$root/desktop/icons"
rsvg-convert -w 512 -h 512 "$svg" -o "$tmp/emblem.png"
"$py" "$here/png_rgba.py" --interlace "$tmp/emblem.png" "$root/src/vendor/img/vmrk-emblem-512.png"

# Icons sit on the drawing's own pale disc, so they read on light and dark panels alike.
sed 's/<g id="ground" display="none">/<g id="ground">/' "$svg" > "$tmp/icon.svg"
for spec in "32 icon-32.png" "128 128x128.png" "256 128x128@2x.png"; do
  set -- $spec
  rsvg-convert -w "$1" -h "$1" "$tmp/icon.svg" -o "$tmp/$2"
  "$py" "$here/png_rgba.py" "$tmp/$2" "$root/desktop/icons/$2"
done
