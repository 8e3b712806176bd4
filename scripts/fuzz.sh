#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz": clang, ASan and UBSan) and gives each a bounded run from
# its seed corpus and kept findings. Prints the executions every target reached; exits non-zero when a
# target crashed, leaked, hung or broke an invariant (the input is kept under build/fuzz/fuzz-work).
#   FUZZ_SECONDS   time per target (default 60)
#   FUZZ_TARGETS   space-separated names to run (default: all), e.g. "text_between cookie_merge"
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

seconds="${FUZZ_SECONDS:-60}"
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

passed=0
failed=0
summary=()
for name in "${names[@]}"; do
  target="$bin/${name}_fuzz"
  dir="$work/$name"
  mkdir -p "$dir/corpus" "$dir/artifacts"
  inputs=("fuzz/corpus/$name")
  [ -d "fuzz/regressions/$name" ] && inputs+=("fuzz/regressions/$name")
  echo "== $name: ${seconds}s"
  status=ok
  # -timeout: one input taking this long is a hang; the run itself is bounded by -max_total_time.
  if ! "$target" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=4096 -print_final_stats=1 \
      -artifact_prefix="$dir/artifacts/" "$dir/corpus" "${inputs[@]}" >"$dir/log" 2>&1; then
    status=FAILED
  fi
  executions=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$dir/log" | grep -o '[0-9]*$' || true)
  summary+=("$(printf '%-16s %12s executions  %s' "$name" "${executions:-?}" "$status")")
  if [ "$status" = ok ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    grep -E -A12 'INVARIANT BROKEN|ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error' "$dir/log" | head -40 || true
    ls "$dir"/artifacts/* 2>/dev/null || tail -20 "$dir/log"
  fi
done

echo "== fuzz executions (${seconds}s per target)"
printf '%s\n' "${summary[@]}"
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
