# Sourced by the program benchmarks' scripts: Chromium's flags (scripts/env.sh) and a temporary XDG home
# for the run, removed at its end. The program keeps its settings, window place and watch history there:
# a run's own, never the user's.
source scripts/env.sh
xdg=$(mktemp -d)
trap 'rm -rf "$xdg"' EXIT
export XDG_CONFIG_HOME=$xdg/config XDG_DATA_HOME=$xdg/data XDG_STATE_HOME=$xdg/state XDG_CACHE_HOME=$xdg/cache

# run_offscreen_bench TARGET LINES [ARGS...]: builds the benchmark TARGET in the release tree, runs it
# offscreen (unless QT_QPA_PLATFORM says otherwise) with ARGS for Google Benchmark, and prints the lines
# of its report that match LINES, an extended regular expression.
run_offscreen_bench() {
  local target=$1 lines=$2 build=${VELMORA_BENCH_BUILD:-build/release}
  shift 2
  export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
  cmake --preset release >/dev/null
  cmake --build "$build" --target "$target"
  "$build/bench/$target" --benchmark_counters_tabular=true "$@" 2>/dev/null | grep -E "$lines" || true
}
