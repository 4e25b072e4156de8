#!/usr/bin/env bash
# Builds Tolvane and starts it with the bundled example configuration (under Wine on Linux).
# Without a display it runs in a virtual one and saves a screenshot to build/tolvane.png.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
build=${TOLVANE_BUILD_DIR:-$root/build}
"$root/scripts/build.sh" --target Tolvane
export WINEPREFIX=${WINEPREFIX:-$build/wineprefix-run} WINEDEBUG=${WINEDEBUG:--all}
cmake -DWINE="$(command -v wine)" -DPREFIX="$WINEPREFIX" -P "$root/cmake/WinePrefix.cmake"
trap 'wineserver -k 2>/dev/null || true' EXIT
exe="$build/app/Tolvane.exe"
if [ -n "${DISPLAY:-}" ]; then
  wine "$exe" "$@"
else
  echo "No display: running in Xvfb for 15 s; screenshot in $build/tolvane.png"
  xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    wine "$0" "${@:2}" & pid=$!
    sleep 12; import -window root "$1" || true
    sleep 3; kill $pid 2>/dev/null || true; wineserver -k 2>/dev/null || true' "$exe" "$build/tolvane.png" "$@"
fi
