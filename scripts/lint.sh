#!/usr/bin/env bash
# Lint: the .clang-format check over every C++ file in the tree, and clang-tidy (.clang-tidy) over the
# sources in src/ and tools/ with the release tree's compile commands. Exits non-zero on any finding.
#   scripts/lint.sh [format|tidy|all]   (default: all)
#   scripts/lint.sh fix                 reformat the files that the format check would report
#   LINT_JOBS   clang-tidy processes at once (default: one a core)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

which="${1:-all}"

sources() {
  git ls-files -- '*.cpp' '*.h'
}

check_format() {
  local bad
  bad=$(sources | xargs clang-format --dry-run 2>&1 | { grep -o '^[^:]*:[0-9]*:[0-9]*: warning' || true; } |
    cut -d: -f1 | sort -u)
  if [ -n "$bad" ]; then
    echo "format: these files differ from .clang-format (scripts/lint.sh fix reformats them):"
    sed 's/^/  /' <<<"$bad"
    return 1
  fi
  echo "format: $(sources | wc -l) files clean"
}

tidy_sources() {
  # The tracked sources only: generated files (moc, autogen) are not ours to lint.
  git ls-files -- 'src/*.cpp' 'tools/*.cpp'
}

# The release tree's compile commands, configured once (a configured tree regenerates itself only when
# a CMake file changed), less the precompiled header: clang-tidy parses every file with its own
# includes, and could not read GCC's precompiled header anyway.
tidy_database() {
  if [ -f build/release/build.ninja ]; then
    cmake --build build/release --target build.ninja >/dev/null
  else
    cmake --preset release >/dev/null
  fi
  mkdir -p build/release/tidy
  sed -E 's# -Winvalid-pch -include [^ ]*/cmake_pch\.hxx##g' build/release/compile_commands.json \
    >build/release/tidy/compile_commands.json
}

check_tidy() {
  tidy_database
  local logs jobs
  logs=$(mktemp -d)
  jobs="${LINT_JOBS:-$(nproc)}"
  # One clang-tidy a file, $jobs at once, each writing its own log so that parallel output never
  # interleaves; a file's log ends with its exit status. The largest files go first, so that no long
  # one is left running alone at the end.
  tidy_sources | xargs -d '\n' ls -S | tr '\n' '\0' | xargs -0 -P "$jobs" -I{} sh -c \
    'log="$1/$(printf %s "$2" | tr / _).log"; clang-tidy -p build/release/tidy --quiet --warnings-as-errors="*" "$2" >"$log" 2>/dev/null; echo "exit $?" >>"$log"' \
    _ "$logs" {}
  local findings failed
  # A header seen by many files reports its findings once.
  findings=$(cat "$logs"/*.log | { grep -E '^/.*: (warning|error): ' || true; } | sort -u)
  failed=$(grep -L '^exit 0$' "$logs"/*.log | wc -l)
  rm -rf "$logs"
  if [ -n "$findings" ] || [ "$failed" -ne 0 ]; then
    [ -n "$findings" ] && echo "$findings"
    echo "tidy: $(grep -c . <<<"$findings" || true) findings; clang-tidy failed on $failed of $(tidy_sources | wc -l) files"
    return 1
  fi
  echo "tidy: $(tidy_sources | wc -l) files clean"
}

case "$which" in
  format) check_format ;;
  tidy) check_tidy ;;
  all)
    status=0
    check_format || status=1
    check_tidy || status=1
    exit "$status"
    ;;
  fix) sources | xargs clang-format -i ;;
  *) echo "usage: $0 [format|tidy|all|fix]" >&2; exit 2 ;;
esac
