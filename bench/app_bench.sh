#!/usr/bin/env bash
# Builds and runs the program benchmark (bench/app_bench.cpp) offscreen against the in-process sample
# portal, and prints the medians: (a) start to a filled menu, (b) search click to the first and the last
# of 40 rows, (c) memory of the program and its Qt WebEngine processes after ten searches.
# Extra arguments go to Google Benchmark (e.g. --benchmark_filter=Search).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench-env.sh
run_offscreen_bench app_bench '^(-|Benchmark|BM_.*_median|BM_.*_mean|Run on|Load)' "$@"
