#!/usr/bin/env bash
# CPU time (user + system) the installer spends from its start until the wizard is on the
# screen, for two builds taking turns, on an X server of its own and without a screen
# reader (no accessibility bus): what the accessibility support costs those who do not
# use it. The loading form's sleeps cost no CPU time, so they do not blur the figures.
#
#   bench/a11y/startup-cpu.sh BEFORE AFTER [RUNS]
#
# BEFORE and AFTER are tessaly-setup executables (Release builds compare best). Prints
# every run and the medians in milliseconds.
set -euo pipefail
before=$1 after=$2 runs=${3:-7}
for tool in Xvfb xdotool; do command -v $tool >/dev/null || { echo "needs $tool" >&2; exit 2; }; done
work=$(mktemp -d)
xvfb_pid=
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
exec 3< <(Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp -noreset 2>/dev/null & echo "pid $!")
read -r line <&3; xvfb_pid=${line#pid }
read -r display <&3
export DISPLAY=":$display" QT_QPA_PLATFORM=xcb
# A session bus address that leads nowhere: no accessibility bus, as on a desktop without one.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"
mkdir -p -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"

# One run: the CPU milliseconds until both the background and the wizard (both titled
# with the application's title) are shown.
measure() {
  local root="$work/root-$RANDOM" pid cpu
  PALLIMER_ROOT="$root" "$1" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 1 400); do
    [ "$(xdotool search --onlyvisible --name '^Tessaly v1.1 Pallimer$' 2>/dev/null | wc -l)" -ge 2 ] && break
    sleep 0.05
  done
  # Nanoseconds on a CPU, all threads (the clock-tick counts of /proc/PID/stat are too
  # coarse for a few tens of milliseconds).
  cpu=$(cat /proc/"$pid"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.1f", s / 1e6 }')
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
  rm -rf "$root"
  echo "$cpu"
}

median() { sort -g | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

b=() a=()
for i in $(seq 1 "$runs"); do
  b+=("$(measure "$before")"); a+=("$(measure "$after")")
  echo "run $i: before ${b[-1]} ms, after ${a[-1]} ms"
done
mb=$(printf '%s\n' "${b[@]}" | median) ma=$(printf '%s\n' "${a[@]}" | median)
echo "median CPU time to the wizard: before $mb ms, after $ma ms ($(awk -v a="$ma" -v b="$mb" 'BEGIN { printf "%+.1f", (a - b) * 100 / b }') %)"
