#!/usr/bin/env bash
# Builds and runs the portals' benchmark (bench/app_portals.cpp) offscreen and prints its results:
# (a, b) a search on 全部 across the two in-process sample portals: the first candidates shown after the
# faster portal's answer, and the UI thread's longest stall while candidates and posters arrive;
# (c) 20 portals of which 5 never answer: the others shown, the silent ones marked at their 2 s limit,
# the longest stall. Extra arguments go to Google Benchmark (e.g. --benchmark_filter=Twenty).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench-env.sh
run_offscreen_bench app_portals '^(-|Benchmark|BM_|Run on|Load)' "$@"
