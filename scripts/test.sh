#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
build=${BUILD_DIR:-build-test}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPALLIMER_SANITIZE=ON -DPALLIMER_TESTS=ON
cmake --build "$build"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
# Whatever the tests start keeps its runtime files in the build tree, and finds a session
# bus address that leads nowhere, so that no program launches a bus daemon of its own
# (the tests that need a bus start one and stop it).
tmp=$(cd "$build" && pwd)/testtmp
mkdir -p "$tmp"
mkdir -p -m 700 "$tmp/runtime"
export XDG_RUNTIME_DIR="$tmp/runtime"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$tmp/no-session-bus"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
