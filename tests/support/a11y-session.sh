#!/usr/bin/env bash
# Runs a command the way a screen reader's user runs programs: on an X server of its own
# (Xvfb) with a session bus and the accessibility bus (AT-SPI) of its own, everything
# started here and stopped again when the command ends. Qt connects to AT-SPI there.
#
#   a11y-session.sh COMMAND [ARGS...]
#
# The command's exit status is the script's; 77 (skipped) when the machine lacks what an
# accessibility session needs.
set -uo pipefail

if [ -z "${PALLIMER_A11Y_INNER:-}" ]; then
  for tool in dbus-run-session Xvfb /usr/libexec/at-spi-bus-launcher /usr/bin/python3; do
    command -v "$tool" >/dev/null 2>&1 || { echo "a11y-session: $tool is missing" >&2; exit 77; }
  done
  /usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null ||
    { echo "a11y-session: the Atspi introspection data (gir1.2-atspi-2.0) is missing" >&2; exit 77; }
  # Runtime files of the session stay in a folder of its own.
  runtime=$(mktemp -d "${TMPDIR:-/tmp}/a11y-session.XXXXXX")
  chmod 700 "$runtime"
  PALLIMER_A11Y_INNER=1 XDG_RUNTIME_DIR="$runtime" dbus-run-session -- "$0" "$@"
  status=$?
  rm -rf "$runtime"
  exit $status
fi

pids=()
stop_all() {
  # What this script started, and whatever those started in turn, by process id.
  local all=() queue=("${pids[@]}") p
  while [ ${#queue[@]} -gt 0 ]; do
    p=${queue[0]}
    queue=("${queue[@]:1}")
    all+=("$p")
    for c in $(ps -o pid= --ppid "$p" 2>/dev/null); do queue+=("$c"); done
  done
  for p in "${all[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
}
trap stop_all EXIT

# The X server picks a free display and names it on a pipe.
exec 3< <(Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp -noreset 2>/dev/null & echo "pid $!")
read -r line <&3 && xvfb_pid=${line#pid }
pids+=("$xvfb_pid")
read -r display <&3 || { echo "a11y-session: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$display"

/usr/libexec/at-spi-bus-launcher --launch-immediately &
pids+=($!)
# The launcher owns org.a11y.Bus once it is ready: asked until it answers (bounded).
for _ in $(seq 1 200); do
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1 && break
  sleep 0.05
done
dbus-send --session --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
  string:org.a11y.Status string:IsEnabled variant:boolean:true >/dev/null 2>&1

export QT_QPA_PLATFORM=xcb
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export PALLIMER_ATSPI=1
"$@"
