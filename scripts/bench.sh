#!/usr/bin/env bash
# Builds Tolvane and runs every benchmark under Wine in a virtual display, one after the other,
# then stops the Wine server and the display it started. Arguments name the benchmarks to run
# (config_load slide startup page_switches leaks search instance); none runs them all. Timings go to stdout.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TOLVANE_BUILD_DIR:-$root/build}
"$root/scripts/build.sh"

# A prefix of its own, so that a benchmark never shares a Wine server with a test run.
export WINEPREFIX=${WINEPREFIX:-$build/wineprefix-bench} WINEDEBUG=${WINEDEBUG:--all}
cmake -DWINE="$(command -v wine)" -DPREFIX="$WINEPREFIX" -P "$root/cmake/WinePrefix.cmake"
trap 'wineserver -k 2>/dev/null || true' EXIT

benches=("$@")
[ ${#benches[@]} -gt 0 ] || benches=(config_load slide startup page_switches leaks search instance)
for name in "${benches[@]}"; do
  exe="$build/bench/$name/bench_$name.exe"
  if [ "$name" = leaks ]; then exe="$build/bench/leaks/bench_launch_leaks.exe"; fi
  if [ ! -f "$exe" ]; then
    echo "no benchmark $name ($exe)" >&2
    exit 1
  fi
  echo "== $name"
  # Each runs in its folder, where it finds the programs it starts; xvfb-run ends its display.
  (cd "$(dirname "$exe")" && xvfb-run -a -s "-screen 0 1280x1024x24" wine "$exe")
done
