#!/usr/bin/env bash
# Builds and runs the test suite under the sanitizers: the whole suite under ASan and UBSan (preset
# "asan", GUI tests included), the core tests under TSan (preset "tsan"). Exits non-zero on any report.
# Both trees are compiled by clang: it builds them in about 60% of GCC's time, and its warnings are then
# checked (as errors) beside GCC's, which the release tree keeps.
#   scripts/sanitize.sh [asan|tsan|all]     (default: all)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
source scripts/env.sh
export QT_QPA_PLATFORM=offscreen

which="${1:-all}"
root="$PWD"

run_asan() {
  # Any UBSan report ends the test that caused it; leaks are reported at exit, less the few in
  # libraries we do not own that scripts/sanitizers/lsan.supp lists with the reason for each.
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1"
  export LSAN_OPTIONS="suppressions=$root/scripts/sanitizers/lsan.supp:print_suppressions=0"
  cmake --preset asan -DVELMORA_WERROR=ON >/dev/null
  cmake --build build/asan
  ctest --test-dir build/asan --output-on-failure -j2 -LE gui
  # Chromium inside Qt WebEngine deletes objects through base pointers of another size (sized delete
  # with a mismatching type) in its own code; only the GUI test processes, which embed it, skip that
  # one check. Everything else stays on there too. They mostly wait for pages: more run side by side.
  ASAN_OPTIONS="$ASAN_OPTIONS:new_delete_type_mismatch=0" ctest --test-dir build/asan --output-on-failure \
    -j"${VELMORA_GUI_TEST_JOBS:-4}" -L gui
}

run_tsan() {
  export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/scripts/sanitizers/tsan.supp"
  cmake --preset tsan -DVELMORA_WERROR=ON >/dev/null
  cmake --build build/tsan
  ctest --test-dir build/tsan --output-on-failure -j2 -L core
}

case "$which" in
  asan) run_asan ;;
  tsan) run_tsan ;;
  # One after the other as plain commands: inside an && list bash would not stop at a failed build.
  all)
    run_asan
    run_tsan
    ;;
  *) echo "usage: $0 [asan|tsan|all]" >&2; exit 2 ;;
esac
