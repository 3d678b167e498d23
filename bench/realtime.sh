#!/usr/bin/env bash
# The real-time sound figures of the program in a window (about six minutes): tap-to-sound
# latency per kind of tap, quiet and with one busy process per core, and dropouts and phase
# jumps over a minute of a band of seven with the game thread starved and with every core
# busy. The device is SDL's disk writer (what the device plays, as it plays), under a
# private Xvfb. Usage: bench/realtime.sh BUILD_DIR [OUT_DIR]
set -euo pipefail
build=${1:-build/default}
out=${2:-$build/realtime}
probe=$build/bench/realtime_probe
bin=$build/apps/glimbo/glimbo
mkdir -p "$out"
# Xvfb picks a free display itself and writes its number when it is ready.
Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp 3>"$out/display" 2>/dev/null &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -s "$out/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$out/display")
run() {
  local name=$1 title=$2; shift 2
  echo "== $title"
  "$probe" "$bin" "$out/$name" "$@" | grep -E "latency|band|tap at|not measured" || echo "(no figures: see $out/$name)"
}
run latency-quiet "latency, quiet" latency sdl
run latency-busy "latency, one busy process per core" latency sdl --busy
run dropout-stalls "dropouts, game thread starved 5 x 300 ms" dropout sdl --stalls
run dropout-busy "dropouts, one busy process per core" dropout sdl --busy
