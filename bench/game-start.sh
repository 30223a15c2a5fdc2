#!/usr/bin/env bash
# Start-up figures of the game on the demo data under Xvfb (Mesa's software rasteriser):
#   - wall time from start to the end of a one-frame run (TAMSOL_FRAMES=1, so the game's own
#     shut-down is counted too), with Mesa's shader cache empty (cold) and then filled by the cold
#     run (warm): best and median of REPEATS runs each (the machine may be shared);
#   - in the same runs, the time from start until the first frame reached the window, when the
#     swap clock library is there (FIRST_SWAP_CLOCK, by default the release build's
#     bench/libfirst_swap_clock.so beside GAME_DIR);
#   - the resident size at the end of 600 frames (sampled while the game runs; the last sample);
#   - the heap's peak during start-up (heaptrack over a one-frame run), when heaptrack is there.
# Usage: bench/game-start.sh GAME_DIR   (GAME_DIR holds the release tamsol and the demo tree written
# by `tamsol-data demo GAME_DIR --force-start 0`, so that the figures are of a level's start);
# without a display the whole script runs under one Xvfb server.
set -euo pipefail
# One X server for every run, so that its start is not counted in the game's.
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a bash "$0" "$@"
fi
game_dir=$(cd "${1:?usage: game-start.sh GAME_DIR}" && pwd)
repeats=${REPEATS:-3}
cd "$game_dir"
swap_clock=${FIRST_SWAP_CLOCK:-$game_dir/../bench/libfirst_swap_clock.so}
[ -f "$swap_clock" ] || swap_clock=
cache=$(mktemp -d)
times=$(mktemp -d)
trap 'rm -rf "$cache" "$times"' EXIT

# One one-frame run: the seconds from its start to its end, and to its first frame's swap ("-"
# without the swap clock). The shell's own clock is read, so that no clock program's start is
# counted in the game's.
run_once() {
  local start end swapped=-
  rm -f "$times/swap"
  start=$EPOCHREALTIME
  TAMSOL_FRAMES=1 MESA_SHADER_CACHE_DIR="$cache" TAMSOL_FIRST_SWAP_FILE="$times/swap" \
    LD_PRELOAD="$swap_clock" ./tamsol >/dev/null 2>&1 || true
  end=$EPOCHREALTIME
  [ -s "$times/swap" ] && swapped=$(echo "$(cat "$times/swap") - $start" | bc)
  echo "$(echo "$end - $start" | bc) $swapped"
}

# "best B s, median M s" of the numbers read, one a line.
best_and_median() {
  sort -g | awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
                                     printf "best %.3f s, median %.3f s (%d runs)\n", v[1], m, NR }'
}

# Both figures of the runs read, one run a line.
report() {
  local label=$1 runs
  runs=$(cat)
  echo "first frame, Mesa cache ${label}, start to exit: $(cut -d' ' -f1 <<<"$runs" | best_and_median)"
  if [ -n "$swap_clock" ]; then
    echo "first frame, Mesa cache ${label}, start to first swap: $(cut -d' ' -f2 <<<"$runs" | best_and_median)"
  fi
}

for _ in $(seq "$repeats"); do rm -rf "${cache:?}"/*; run_once; done | report cold
for _ in $(seq "$repeats"); do run_once; done | report warm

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
