#!/usr/bin/env bash
# Lint: the .clang-format check over every C++ file in the tree, and clang-tidy (.clang-tidy) over the
# sources in src/ and tools/ with the release tree's compile commands. Exits non-zero on any finding.
#   scripts/lint.sh [format|tidy|all]   (default: all)
#   scripts/lint.sh fix                 reformat the files that the format check would report
#   LINT_JOBS   clang-tidy processes at once (default: one a core)
#   LINT_TREE_AS_IS=1   use the release tree's compile commands as they are (CI, which built the tree
#               and goes on using it), rather than bringing the tree up to date first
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
  if [ "${LINT_TREE_AS_IS:-}" = 1 ]; then
    : # the caller has just built the tree, and may still be using it
  elif [ -f build/release/build.ninja ]; then
    cmake --build build/release --target build.ninja >/dev/null
  else
    cmake --preset release >/dev/null
  fi
  mkdir -p build/release/tidy
  sed -E 's# -Winvalid-pch -include [^ ]*/cmake_pch\.hxx##g' build/release/compile_commands.json \
    >build/release/tidy/compile_commands.json
}

# A file clang-tidy found clean is remembered in build/release/tidy/clean/<key>. The key hashes
# clang-tidy's version, .clang-tidy, the file's compile command and the content of the file and of
# every header it includes, as the release tree recorded them when it compiled the file (its
# precompiled header's too). The record is exact only while the object is newer than all of them,
# so only then is a key made. Prints "KEY FILE" lines.
tidy_keys() {
  local tree=build/release work config
  work=$(mktemp -d)
  # The object, the precompiled header's object (or -) and the command of each compiled file.
  awk -v root="$PWD/" '
    /^  "command": / { command = $0 }
    /^  "file": / {
      file = $0; sub(/^  "file": "/, "", file); sub(/"$/, "", file); sub("^" root, "", file)
      object = command; sub(/.* -o /, "", object); sub(/ .*/, "", object)
      pch = "-"
      if (match(command, / -include [^ ]*\/cmake_pch\.hxx/)) {
        pch = substr(command, RSTART + 10, RLENGTH - 10) ".gch"; sub("^" root "build/release/", "", pch)
      }
      print file "\t" object "\t" pch "\t" command
    }' "$tree/compile_commands.json" >"$work/files"
  ninja -C "$tree" -t deps | awk '
    /^[^ ].*: #deps/ { object = $1; sub(/:$/, "", object); next }
    /^    / { sub(/^ +/, ""); print object "\t" $0 }' >"$work/deps"
  cut -f2 "$work/deps" | sort -u >"$work/inputs"
  (cd "$tree" && xargs -d '\n' sha256sum <"$work/inputs") >"$work/hashes" 2>/dev/null || true
  { cut -f2 "$work/files"; cat "$work/inputs"; } | sort -u |
    (cd "$tree" && xargs -d '\n' stat -c '%.9Y %n') >"$work/times" 2>/dev/null || true
  config=$({ clang-tidy --version; cat .clang-tidy; } | sha256sum | cut -c1-64)
  tidy_sources | awk -v config="$config" -F '\t' '
    FILENAME ~ /hashes$/ { hashes[substr($0, 67)] = substr($0, 1, 64); next }
    FILENAME ~ /times$/ { i = index($0, " "); times[substr($0, i + 1)] = substr($0, 1, i - 1) + 0; next }
    FILENAME ~ /deps$/ {
      if (!($2 in hashes) || !($2 in times)) { broken[$1] = 1 }
      deps[$1] = deps[$1] " " hashes[$2]
      if (times[$2] > newest[$1]) { newest[$1] = times[$2] }
      next
    }
    FILENAME ~ /files$/ { object[$1] = $2; pch[$1] = $3; command[$1] = $4; next }
    function current(o) { return (o in deps) && (o in times) && !(o in broken) && times[o] >= newest[o] }
    ($0 in object) && current(object[$0]) && (pch[$0] == "-" || current(pch[$0])) {
      print $0 "\t" config " " command[$0] deps[object[$0]] (pch[$0] == "-" ? "" : deps[pch[$0]])
    }' "$work/hashes" "$work/times" "$work/deps" "$work/files" - | while IFS=$'\t' read -r file manifest; do
    echo "$(printf '%s' "$manifest" | sha256sum | cut -c1-64) $file"
  done
  rm -rf "$work"
}

check_tidy() {
  tidy_database
  local logs jobs keys clean=build/release/tidy/clean
  logs=$(mktemp -d)
  jobs="${LINT_JOBS:-$(nproc)}"
  keys=$(tidy_keys)
  mkdir -p "$clean"
  # Files remembered clean are not looked at again; the others run one clang-tidy a file, $jobs at
  # once, each writing its own log so that parallel output never interleaves; a file's log ends with
  # its exit status. The largest files go first, so that no long one is left running alone at the end.
  local todo=() remembered=0 file key
  while read -r file; do
    key=$(awk -v f="$file" '$2 == f { print $1 }' <<<"$keys")
    if [ -n "$key" ] && [ -e "$clean/$key" ]; then
      remembered=$((remembered + 1))
      continue
    fi
    todo+=("${key:--} $file")
  done < <(tidy_sources | xargs -d '\n' ls -S)
  echo "exit 0" >"$logs/remembered.log"
  [ ${#todo[@]} -eq 0 ] || printf '%s\0' "${todo[@]}" | xargs -0 -P "$jobs" -I{} sh -c '
    key=${2%% *} file=${2#* }
    log="$1/$(printf %s "$file" | tr / _).log"
    if clang-tidy -p build/release/tidy --quiet --warnings-as-errors="*" "$file" >"$log" 2>/dev/null; then
      echo "exit 0" >>"$log"
      grep -qE ": (warning|error): " "$log" || [ "$key" = - ] || : >"$3/$key"
    else
      echo "exit $?" >>"$log"
    fi' _ "$logs" {} "$clean"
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
  echo "tidy: $(tidy_sources | wc -l) files clean ($remembered remembered from an earlier run)"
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
