#!/usr/bin/env bash
# Builds and runs the home view's benchmark (bench/app_home.cpp) offscreen and prints its results:
# (a) the window built and shown with 10,000 episodes and 500 followed titles beside an empty library,
# (b) the follow check of 50 titles against the in-process sample portal (about 80 s: one request a
# second), (c) a cached poster shown on the home view. Extra arguments go to Google Benchmark (e.g.
# --benchmark_filter=Poster).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench-env.sh
run_offscreen_bench app_home '^(-|Benchmark|BM_|Run on|Load)' "$@"
