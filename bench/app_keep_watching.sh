#!/usr/bin/env bash
# Builds and runs the keep-watching benchmark (bench/app_keep_watching.cpp) offscreen against the in-process
# sample portal and prints the medians: key press to the video changed (page and frame), video end to the
# next episode requested (past the countdown), a refused and a silent line to the next line requested.
# Extra arguments go to Google Benchmark (e.g. --benchmark_filter=Key).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench-env.sh
run_offscreen_bench app_keep_watching '^(-|Benchmark|BM_.*_median|BM_.*_mean|BM_SilentLine|Run on|Load)' "$@"
