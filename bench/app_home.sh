#!/usr/bin/env bash
# Builds and runs the home view's benchmark (bench/app_home.cpp) offscreen and prints its results:
# (a) the window built and shown with 10,000 episodes and 500 followed titles beside an empty library,
# (b) the follow check of 50 titles against the in-process sample portal (about 80 s: one request a
# second), (c) a cached poster shown on the home view. Extra arguments go to Google Benchmark (e.g.
# --benchmark_filter=Poster).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench-env.sh
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

build=${VELMORA_BENCH_BUILD:-build/release}
cmake --preset release >/dev/null
cmake --build "$build" --target app_home
"$build/bench/app_home" --benchmark_counters_tabular=true "$@" 2>/dev/null |
  grep -E '^(-|Benchmark|BM_|Run on|Load)' || true
