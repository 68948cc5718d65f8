#!/usr/bin/env bash
# Runs twinvq_bench from a build folder with a real recording as the music
# input: a track of the extremetuxracer-data package when it is installed
# (scripts/install-deps.sh extremetuxracer-data installs it), otherwise
# the generated signals alone.
#
# Usage: bench/twinvq_bench.sh [--full] [BUILD_DIR]
set -euo pipefail
options=()
if [ "${1-}" = --full ]; then
  options+=(--full)
  shift
fi
build=$(cd "${1:-build}" && pwd)
music=/usr/share/games/etr/music/credits1-cp.ogg
if [ -f "$music" ]; then
  options+=("$music")
else
  echo "twinvq_bench.sh: $music is missing (package extremetuxracer-data): generated signals only" >&2
fi
exec "$build/bin/twinvq_bench" "${options[@]}"
