#!/usr/bin/env bash
# Lint: the .clang-format check over every C++ file in the tree, and clang-tidy (.clang-tidy) over the
# sources in src/ and tools/ with the release build's compile commands. Exits non-zero on any finding.
#   scripts/lint.sh [format|tidy|all]   (default: all)
#   scripts/lint.sh fix                 reformat the files that the format check would report
#   LINT_JOBS   clang-tidy processes at once (default 2)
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

check_tidy() {
  # The compile commands come from the release configuration; no build is needed.
  cmake --preset release >/dev/null
  local log
  log=$(mktemp)
  # One file a process; findings are errors, each printed once although a header is seen by many files.
  if ! git ls-files -- 'src/*.cpp' 'tools/*.cpp' |
      xargs -P "${LINT_JOBS:-2}" -n 1 clang-tidy -p build/release --quiet --warnings-as-errors='*' \
        >"$log" 2>/dev/null; then
    grep -E '^/.*: (warning|error): ' "$log" | sort -u
    echo "tidy: $(grep -E '^/.*: (warning|error): ' "$log" | sort -u | wc -l) findings"
    rm -f "$log"
    return 1
  fi
  rm -f "$log"
  echo "tidy: $(git ls-files -- 'src/*.cpp' 'tools/*.cpp' | wc -l) files clean"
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
