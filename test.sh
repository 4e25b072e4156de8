#!/usr/bin/env bash
# Builds Tolvane and its tests, then runs every test under Wine inside a virtual display.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
build=${TOLVANE_BUILD_DIR:-$root/build}
"$root/scripts/build.sh"
# ctest's fixtures make the Wine prefix first and stop the Wine server last; xvfb-run ends Xvfb.
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir "$build" --output-on-failure -j"${TOLVANE_JOBS:-$(nproc)}" "$@"
