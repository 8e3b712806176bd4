#!/usr/bin/env bash
# Builds and runs the responsiveness benchmark (bench/app_responsiveness.cpp) and prints the medians:
# process start to the main window mapped and painted beside a plain Qt Widgets window, start to the
# menu filled, the longest UI-thread stall in each case, and the main process's private memory over an
# evening of auto-advanced episodes (one run, some six minutes). Runs under Xvfb (a real X server, as users have) when
# xvfb-run is there and no display or platform was chosen, else offscreen.
# Extra arguments go to Google Benchmark (e.g. --benchmark_filter=Stall).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench-env.sh

build=${VELMORA_BENCH_BUILD:-build/release}
cmake --preset release >/dev/null
cmake --build "$build" --target app_responsiveness bench_plain_window
run=("$build/bench/app_responsiveness" --benchmark_counters_tabular=true "$@")
if [ -z "${QT_QPA_PLATFORM:-}" ] && [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  run=(xvfb-run -a -s "-screen 0 1280x1024x24" "${run[@]}")
else
  export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
fi
"${run[@]}" 2>/dev/null | grep -E '^(-|Benchmark|BM_.*_median|BM_EveningMemory|Run on|Load)' || true
