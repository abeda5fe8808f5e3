#!/usr/bin/env bash
# CPU time (user + system) of the installer at 1x and at 2x, taking turns: from its start
# until the wizard is on the screen, and for a whole default installation driven by
# clicks (Next four times, then Finish). Each scale runs on an X server of its own: 1024 x
# 768, and 2048 x 1536 with QT_SCALE_FACTOR=2 (the same logical screen). The loading
# form's and the installation's sleeps cost no CPU time.
#
#   bench/scale/scale-cpu.sh TESSALY_SETUP [RUNS]
#
# Prints every run and the medians in milliseconds, and the ratios 2x / 1x.
set -euo pipefail
setup=$(realpath "$1") runs=${2:-5}
for tool in Xvfb xdotool; do command -v $tool >/dev/null || { echo "needs $tool" >&2; exit 2; }; done
work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$work"; }
trap cleanup EXIT
declare -A display
for s in 1 2; do
  Xvfb -displayfd 3 -noreset -screen 0 "$((1024 * s))x$((768 * s))x24" -nolisten tcp 3>"$work/display$s" >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 200); do [ -s "$work/display$s" ] && break; sleep 0.05; done
  display[$s]=":$(cat "$work/display$s")"
done
export QT_QPA_PLATFORM=xcb DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"
mkdir -p -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"

# CPU milliseconds of a running process so far, every thread's, from the scheduler's
# nanosecond counts (clock ticks are too coarse for tens of milliseconds).
cpu_of() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.1f", s / 1e6 }'; }

# One run at scale $1: prints "<ms to the wizard> <ms for the whole installation>".
measure() {
  local s=$1 root="$work/root-$RANDOM" pid wizard=0 id
  export DISPLAY=${display[$s]}
  if [ "$s" = 2 ]; then export QT_SCALE_FACTOR=2; else unset QT_SCALE_FACTOR; fi
  # The whole run's CPU time from the shell's own accounting of the child (microseconds).
  ( TIMEFORMAT='%3U %3S'; { time PALLIMER_ROOT="$root" "$setup" >/dev/null 2>&1; } 2>"$work/time" ) &
  pid=$!
  local child=""
  for _ in $(seq 1 600); do
    child=$(pgrep -f -n "^$setup\$" || true)
    [ -n "$child" ] && [ "$(xdotool search --onlyvisible --name '^Tessaly v1.1 Pallimer$' 2>/dev/null | wc -l)" -ge 2 ] && break
    sleep 0.05
  done
  wizard=$(cpu_of "$child")
  id=$(for w in $(xdotool search --onlyvisible --name '^Tessaly v1.1 Pallimer$'); do
         [ "$(xdotool getwindowgeometry "$w" | sed -n 's/.*Geometry: //p')" = "$((473 * s))x$((330 * s))" ] && echo "$w"
       done | head -1)
  next() { xdotool mousemove --window "$id" $((427 * s)) $((308 * s)) click 1; sleep 0.3; }
  for _ in 1 2 3 4; do next; done
  # The installation ends on the last page: its shortcuts are written last of all.
  for _ in $(seq 1 400); do
    [ -n "$(find "$root" -name 'Uninstall Tessaly.lnk' 2>/dev/null)" ] && break
    sleep 0.05
  done
  sleep 0.5
  next
  wait "$pid" || true
  awk -v w="$wizard" '{ printf "%s %.1f\n", w, ($1 + $2) * 1000 }' "$work/time"
  rm -rf "$root"
}

median() { sort -g | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

w1=() t1=() w2=() t2=()
for i in $(seq 1 "$runs"); do
  read -r w t < <(measure 1); w1+=("$w"); t1+=("$t")
  read -r w t < <(measure 2); w2+=("$w"); t2+=("$t")
  echo "run $i: 1x ${w1[-1]} / ${t1[-1]} ms, 2x ${w2[-1]} / ${t2[-1]} ms (to the wizard / whole installation)"
done
mw1=$(printf '%s\n' "${w1[@]}" | median) mw2=$(printf '%s\n' "${w2[@]}" | median)
mt1=$(printf '%s\n' "${t1[@]}" | median) mt2=$(printf '%s\n' "${t2[@]}" | median)
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "median CPU to the wizard: 1x $mw1 ms, 2x $mw2 ms (x$(ratio "$mw2" "$mw1"))"
echo "median CPU, whole installation: 1x $mt1 ms, 2x $mt2 ms (x$(ratio "$mt2" "$mt1"))"
