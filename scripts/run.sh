#!/usr/bin/env bash
# Starts the game from a build folder: the desktop client when it was built and
# a display is there, otherwise a short headless simulated match.
set -euo pipefail
build=${1:-build/release}
if [ -x "$build/src/app/zelmora" ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  exec "$build/src/app/zelmora"
fi
if [ -x "$build/src/tools/zelmora-sim" ]; then
  echo "No display or desktop client: playing one simulated match headless."
  exec "$build/src/tools/zelmora-sim" --games 1 --players 4 --seed 1
fi
echo "run: neither the desktop client nor the simulator is built yet in $build." >&2
echo "run: the engine and its tests are there; try 'make test'." >&2
exit 1
