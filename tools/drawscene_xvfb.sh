#!/bin/sh
# Shows the drawing scene in a real window under Xvfb and holds a screenshot of the window
# against the frame the program read back from its draw target; prints the count of pixels
# that differ (0 when the window shows exactly what was drawn).
#
#   tools/drawscene_xvfb.sh BUILD_DIR OUT_DIR [drawscene options...]
#
# Needs xvfb-run, xdotool and ImageMagick (import, compare).
set -eu
build=$1
out=$2
shift 2
mkdir -p "$out"
rm -f "$out/screenshot.png" "$out/readback.png"
timeout 60 xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
  build=$1 out=$2
  shift 2
  "$build/bin/drawscene" --seconds 4 --title drawscene-xvfb "$@" "$out/readback.png" \
    >/dev/null 2>&1 &
  # The read-back is saved before the first present: wait for it, then a second of frames.
  tries=0
  while [ ! -f "$out/readback.png" ] && [ $tries -lt 300 ]; do sleep 0.1; tries=$((tries + 1)); done
  sleep 1
  window=$(xdotool search --name drawscene-xvfb | head -1)
  [ -n "$window" ] && import -window "$window" "$out/screenshot.png"
  wait' sh "$build" "$out" "$@"
if [ ! -f "$out/screenshot.png" ] || [ ! -f "$out/readback.png" ]; then
  echo "no window or no read-back" >&2
  exit 1
fi
compare -metric AE "$out/screenshot.png" "$out/readback.png" "$out/difference.png" 2>&1 || true
echo
