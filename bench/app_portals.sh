#!/usr/bin/env bash
# Builds and runs the portals' benchmark (bench/app_portals.cpp) offscreen and prints its results:
# (a, b) a search on 全部 across the two in-process sample portals: the first candidates shown after the
# faster portal's answer, and the UI thread's longest stall while candidates and posters arrive;
# (c) 20 portals of which 5 never answer: the others shown, the silent ones marked at their 2 s limit,
# the longest stall. Extra arguments go to Google Benchmark (e.g. --benchmark_filter=Twenty).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench-env.sh
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

build=${VELMORA_BENCH_BUILD:-build/release}
cmake --preset release >/dev/null
cmake --build "$build" --target app_portals
"$build/bench/app_portals" --benchmark_counters_tabular=true "$@" 2>/dev/null |
  grep -E '^(-|Benchmark|BM_|Run on|Load)' || true
