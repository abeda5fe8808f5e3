#!/usr/bin/env bash
# Runs a test program on an X server of its own whose screen has a device-pixel ratio of
# 2, the way a desktop at 200 % gives it to Qt: by QT_SCALE_FACTOR, or by the X resource
# DPI (QT_FONT_DPI=192, as Xft.dpi would). The server is stopped when the program ends.
#
#   xvfb-scaled.sh factor|dpi COMMAND [ARGS...]
#
# The program finds PALLIMER_SCALE_TEST=2. Exit status: the program's; 77 (skipped) when
# the machine has no Xvfb.
set -uo pipefail
how=${1:?usage: xvfb-scaled.sh factor|dpi COMMAND [ARGS...]}
shift
command -v Xvfb >/dev/null 2>&1 || { echo "xvfb-scaled: Xvfb is missing" >&2; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/xvfb-scaled.XXXXXX")
# A screen of 2048 x 1536 device pixels: 1024 x 768 logical ones at 2x. No reset when a
# client leaves, so nobody finds it refusing connections.
Xvfb -displayfd 3 -noreset -screen 0 2048x1536x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 200); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "xvfb-scaled: the X server did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")" QT_QPA_PLATFORM=xcb PALLIMER_SCALE_TEST=2
unset QT_SCALE_FACTOR QT_FONT_DPI QT_SCREEN_SCALE_FACTORS
case $how in
  factor) export QT_SCALE_FACTOR=2 ;;
  dpi) export QT_FONT_DPI=192 ;;
  *) echo "xvfb-scaled: factor or dpi, not $how" >&2; exit 2 ;;
esac
"$@"
