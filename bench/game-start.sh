#!/usr/bin/env bash
# Start-up figures of the game on the demo data under Xvfb (Mesa's software rasteriser):
#   - wall time from start to the end of a one-frame run (TAMSOL_FRAMES=1, so the game's own
#     shut-down is counted too), with Mesa's shader cache empty (cold) and then filled by the cold
#     run (warm): best and median of REPEATS runs each (the machine may be shared);
#   - the resident size at the end of 600 frames (sampled while the game runs; the last sample);
#   - the heap's peak during start-up (heaptrack over a one-frame run), when heaptrack is there.
# Usage: bench/game-start.sh GAME_DIR   (GAME_DIR holds the release tamsol and `tamsol-data demo`);
# without a display the whole script runs under one Xvfb server.
set -euo pipefail
# One X server for every run, so that its start is not counted in the game's.
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a bash "$0" "$@"
fi
game_dir=$(cd "${1:?usage: game-start.sh GAME_DIR}" && pwd)
repeats=${REPEATS:-3}
cd "$game_dir"
cache=$(mktemp -d)
trap 'rm -rf "$cache"' EXIT

# Wall seconds of one run of the given number of frames. The shell's own clock is read, so that
# no clock program's start is counted in the game's.
run_seconds() {
  local frames=$1 start end
  start=$EPOCHREALTIME
  TAMSOL_FRAMES=$frames MESA_SHADER_CACHE_DIR="$cache" ./tamsol >/dev/null 2>&1 || true
  end=$EPOCHREALTIME
  echo "$end - $start" | bc
}

# "best B s, median M s" of the numbers read, one a line.
best_and_median() {
  sort -g | awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
                                     printf "best %.3f s, median %.3f s (%d runs)\n", v[1], m, NR }'
}

cold=$(for _ in $(seq "$repeats"); do rm -rf "${cache:?}"/*; run_seconds 1; done | best_and_median)
warm=$(for _ in $(seq "$repeats"); do run_seconds 1; done | best_and_median)
echo "first frame, Mesa cache cold: ${cold}"
echo "first frame, Mesa cache warm: ${warm}"

# Resident size while 600 frames run: the last reading before the game ends.
TAMSOL_FRAMES=600 MESA_SHADER_CACHE_DIR="$cache" ./tamsol >/dev/null 2>&1 &
runner=$!
last=0
while kill -0 "$runner" 2>/dev/null; do
  pid=$runner
  if [ -n "$pid" ] && [ -r "/proc/$pid/status" ]; then
    now=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
    [ -n "$now" ] && [ "$now" -gt 0 ] && last=$now
  fi
  sleep 0.05
done
wait "$runner" || true
echo "resident at the end of 600 frames: $((last / 1024)) MB"

if command -v heaptrack >/dev/null; then
  trace_dir=$(mktemp -d)
  TAMSOL_FRAMES=1 MESA_SHADER_CACHE_DIR="$cache" heaptrack -o "$trace_dir/start" ./tamsol >/dev/null 2>&1 || true
  heaptrack_print "$trace_dir"/start.* 2>/dev/null | grep -i "peak heap memory consumption" || true
  rm -rf "$trace_dir"
fi
