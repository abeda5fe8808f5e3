#!/usr/bin/env bash
# Runs a test program on a Wayland compositor of its own: a headless Weston with a screen
# of 1024 x 768, its socket and runtime files in a folder of their own, stopped when the
# program ends. The program finds PALLIMER_WAYLAND_TEST=1.
#
#   weston-session.sh COMMAND [ARGS...]
#
# Exit status: the program's; 77 (skipped) when the machine has no Weston or no Qt
# Wayland platform.
set -uo pipefail
command -v weston >/dev/null 2>&1 || { echo "weston-session: weston is missing" >&2; exit 77; }
runtime=$(mktemp -d "${TMPDIR:-/tmp}/weston-session.XXXXXX")
chmod 700 "$runtime"
socket=pallimer-$$
XDG_RUNTIME_DIR="$runtime" weston --backend=headless-backend.so --socket="$socket" --width=1024 --height=768 \
  --idle-time=0 >"$runtime/weston.log" 2>&1 &
weston=$!
trap 'kill $weston 2>/dev/null; wait $weston 2>/dev/null; rm -rf "$runtime"' EXIT
for _ in $(seq 200); do [ -S "$runtime/$socket" ] && break; sleep 0.05; done
[ -S "$runtime/$socket" ] || { echo "weston-session: the compositor did not start" >&2; cat "$runtime/weston.log" >&2; exit 1; }
export XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland PALLIMER_WAYLAND_TEST=1
unset DISPLAY
"$@"
