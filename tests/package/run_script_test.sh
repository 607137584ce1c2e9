#!/usr/bin/env bash
# scripts/run as a newcomer uses it: in a fresh clone of this checkout, it installs what it
# needs (all of it is installed here already), builds the program alone and starts it; the
# program's window shows on a private X server.
#   run_script_test.sh SOURCE_DIR
set -euo pipefail
src=$1
work=$(mktemp -d /tmp/sorvella-run-script.XXXXXX)
xpid="" runpid=""
cleanup() {
  [[ -n $runpid ]] && kill -- -"$runpid" 2>/dev/null || true
  [[ -n $xpid ]] && kill "$xpid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $*"; tail -40 "$work/run.log" 2>/dev/null; exit 1; }

git clone -q --no-hardlinks "$src" "$work/clone" || fail "git clone"
for d in $(seq 200 259); do [[ -e /tmp/.X11-unix/X$d ]] || break; done
Xvfb ":$d" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xpid=$!
for _ in $(seq 100); do [[ -e /tmp/.X11-unix/X$d ]] && break; sleep 0.1; done
home="$work/home"
mkdir -p "$home/run" && chmod 700 "$home/run"
# The compiler cache is the machine's own (a newcomer's second build would have it too).
setsid env DISPLAY=":$d" HOME="$home" XDG_RUNTIME_DIR="$home/run" CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}" \
  XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" \
  SORVELLA_BUILD_JOBS=2 QT_QPA_PLATFORM=xcb dbus-run-session -- "$work/clone/scripts/run" >"$work/run.log" 2>&1 &
runpid=$!
win=""
for _ in $(seq 9000); do  # the build comes first: up to 15 minutes on a slow machine
  win=$(DISPLAY=":$d" xdotool search --onlyvisible --class sorvella 2>/dev/null | head -n 1) || true
  [[ -n $win ]] && break
  kill -0 "$runpid" 2>/dev/null || fail "scripts/run ended without a window"
  sleep 0.1
done
[[ -n $win ]] || fail "no window"
# Only the program and what it links were built: no test or benchmark binary.
built=$(find "$work/clone/build" -name '*_tests' -o -name '*_bench' | head -n 3)
[[ -z $built ]] || fail "scripts/run built tests or benchmarks: $built"
echo "PASSED: window $win"
