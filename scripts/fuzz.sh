#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz": clang, ASan and UBSan) and runs each from its corpus,
# fuzz/corpus/<name> (what earlier runs found), and its kept findings, fuzz/regressions/<name>. Prints the
# executions and coverage every target reached; exits non-zero when a target crashed, leaked, hung or
# broke an invariant (the input is kept under build/fuzz/fuzz-work/<name>/artifacts).
#   FUZZ_SECONDS   time per target (default 60; with FUZZ_RUNS alone, no time limit)
#   FUZZ_RUNS      executions per target, e.g. 10000000 for a long run
#   FUZZ_TARGETS   space-separated names to run (default: all), e.g. "text_between cookie_merge"
#   FUZZ_JOBS      how many targets run at once (default: one per core)
#   FUZZ_MERGE     1: afterwards add to fuzz/corpus/<name> the inputs of the run that reach coverage the
#                  corpus does not (libFuzzer -merge=1), ready to commit. Without it the repository's
#                  corpus is only read: what a run finds stays in build/fuzz/fuzz-work/<name>/corpus,
#                  where the next local run starts from it too.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

limits=()
if [ -n "${FUZZ_RUNS:-}" ]; then
  limits+=(-runs="$FUZZ_RUNS")
  [ -n "${FUZZ_SECONDS:-}" ] && limits+=(-max_total_time="$FUZZ_SECONDS")
  budget="${FUZZ_RUNS} runs"
else
  limits+=(-max_total_time="${FUZZ_SECONDS:-60}")
  budget="${FUZZ_SECONDS:-60}s"
fi
cmake --preset fuzz -DVELMORA_WERROR=ON >/dev/null
cmake --build --preset fuzz --target velmora_fuzz

# UBSan findings must stop the run like ASan's, or libFuzzer would never see them.
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"

bin=build/fuzz/fuzz
work=build/fuzz/fuzz-work
names=()
if [ -n "${FUZZ_TARGETS:-}" ]; then
  read -r -a names <<<"$FUZZ_TARGETS"
else
  for target in "$bin"/*_fuzz; do
    names+=("$(basename "$target" _fuzz)")
  done
fi

# "cov: 1234 ft: 5678" of the log line that starts with the given libFuzzer event.
coverage() {
  grep -E "^#[0-9]+[[:space:]]+$1 " "$2" | tail -1 | grep -oE 'cov: [0-9]+ ft: [0-9]+' || echo "cov: ? ft: ?"
}

# One target's run (and merge); its summary line goes to $dir/summary, "ok" or "FAILED" to $dir/status.
run_target() {
  local name=$1 target="$bin/${1}_fuzz" dir="$work/$1"
  mkdir -p "$dir/corpus" "$dir/artifacts"
  local inputs=("fuzz/corpus/$name")
  [ -d "fuzz/regressions/$name" ] && inputs+=("fuzz/regressions/$name")
  local status=ok
  # New inputs go to the first directory, the work corpus; the others are only read. -timeout: one
  # input taking this long is a hang.
  if ! "$target" "${limits[@]}" -timeout=25 -rss_limit_mb=4096 -print_final_stats=1 \
      -artifact_prefix="$dir/artifacts/" "$dir/corpus" "${inputs[@]}" >"$dir/log" 2>&1; then
    status=FAILED
  fi
  local executions line
  executions=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$dir/log" | grep -o '[0-9]*$' || true)
  line=$(printf '%-16s %12s executions  from %s  to %s' "$name" "${executions:-?}" \
    "$(coverage INITED "$dir/log")" "$(coverage DONE "$dir/log")")
  if [ "$status" = ok ] && [ "${FUZZ_MERGE:-}" = 1 ]; then
    local before
    before=$(find "fuzz/corpus/$name" -type f | wc -l)
    if "$target" -merge=1 -timeout=25 -rss_limit_mb=4096 "fuzz/corpus/$name" "$dir/corpus" \
        >"$dir/merge.log" 2>&1; then
      line+="  corpus $before -> $(find "fuzz/corpus/$name" -type f | wc -l) files"
    else
      status=FAILED
    fi
  fi
  echo "$line  $status" >"$dir/summary"
  echo "$status" >"$dir/status"
}

# The targets run side by side, FUZZ_JOBS at a time (default: one per core); each keeps its own time.
jobs=${FUZZ_JOBS:-$(nproc)}
for name in "${names[@]}"; do
  rm -f "$work/$name/status" "$work/$name/summary"
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
    wait -n || true
  done
  echo "== $name: $budget"
  run_target "$name" &
done
wait

passed=0
failed=0
summary=()
for name in "${names[@]}"; do
  dir="$work/$name"
  summary+=("$(cat "$dir/summary" 2>/dev/null || echo "$name  FAILED")")
  if [ "$(cat "$dir/status" 2>/dev/null)" = ok ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "== $name failed"
    [ -f "$dir/merge.log" ] && tail -20 "$dir/merge.log"
    grep -E -A12 'INVARIANT BROKEN|ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error' "$dir/log" | head -40 || true
    ls "$dir"/artifacts/* 2>/dev/null || tail -20 "$dir/log"
  fi
done

echo "== fuzz executions ($budget per target)"
printf '%s\n' "${summary[@]}"
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
