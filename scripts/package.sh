#!/usr/bin/env bash
# Builds the Debian package (build/release/package/velmora_<version>_amd64.deb) and checks it:
# - the control data's Depends names, with versions, the package of every library the programs link,
#   plus the run-time pieces no binary links;
# - the unpacked files run: velmora-cli --help, the man page, the desktop entry and the metadata, and
#   velmora-demo from the unpacked tree: the sample portal answers on loopback and the program starts
#   offscreen, stays up with Chromium's helper running, and goes away with the portal and the demo's
#   temporary files when it is stopped; and the packaged wrapper's handling of signals, of its own
#   SIGKILL and of what an earlier demo left (tests/demo/velmora_demo_test.sh).
#   scripts/package.sh             build and check
#   scripts/package.sh --install   also `apt install` the package, run the installed programs, `apt
#                                  remove` it and check that none of its files is left (changes the
#                                  system: not for CI)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
source scripts/env.sh

# The release tree of the test suite, when there is one: configured already, built already.
[ -f build/release/build.ninja ] || cmake --preset release >/dev/null
cmake --build --preset release --target velmora velmora-cli velmora-portal velmora-cli-man

out=$PWD/build/release/package
rm -rf "$out"
cpack --config build/release/CPackConfig.cmake -B "$out" >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/release/CMakeCache.txt)
deb=$out/velmora_${version}_amd64.deb
fail() {
  echo "package: $*" >&2
  exit 1
}
[ -f "$deb" ] || fail "no $deb (made: $(ls "$out"))"
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

work=$(mktemp -d)
cleanup() {
  # A run cut short must not leave the demo behind.
  [ -n "${demo_pid:-}" ] && kill -- -"$demo_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
root=$work/root
dpkg-deb -x "$deb" "$root"

# --- the control data --------------------------------------------------------------------------------
depends=$(dpkg-deb -f "$deb" Depends)
echo "package: Depends: $depends"
[ "$(dpkg-deb -f "$deb" Package)" = velmora ] || fail "package name is not velmora"
[ "$(dpkg-deb -f "$deb" Architecture)" = amd64 ] || fail "architecture is not amd64"
# Every library a program links comes from a package that Depends names with a minimum version, which
# only dpkg-shlibdeps writes.
dependency() { # PACKAGE [versioned]
  sed 's/, /\n/g' <<<"$depends" | awk -v p="$1" -v v="${2:-}" '$1 == p && (v == "" || $2 == "(>=") { f = 1 } END { exit !f }'
}
owner_of() { # the package that installed a library, under whichever of its merged-/usr names dpkg knows
  local path
  for path in "$1" "$(readlink -f "$1")" "/usr$1" "${1#/usr}"; do
    dpkg -S "$path" 2>/dev/null | sed -n '1s/:.*//p' | grep . && return 0
  done
  return 1
}
# The programs, and the web module the program loads after its first paint.
for program in bin/velmora bin/velmora-cli bin/velmora-portal lib/velmora/libvelmora-web.so; do
  for soname in $(objdump -p "$root/usr/$program" | awk '$1 == "NEEDED" { print $2 }'); do
    # awk reads to the end: a reader that leaves early would end ldconfig with SIGPIPE, which pipefail
    # turns into this script's exit status.
    path=$(ldconfig -p | awk -v so="$soname" '$1 == so && /x86-64/ && !found { print $NF; found = 1 }')
    [ -n "$path" ] || fail "$program: $soname not found on this system"
    owner=$(owner_of "$path") || fail "$program: no package owns $path"
    dependency "$owner" versioned || fail "$program links $soname from $owner, which Depends does not name with a version"
  done
done
# libcurl links to none of them: they open it at their first transfer.
dependency libcurl4 versioned || fail "Depends lacks libcurl4 with a minimum version"
for needed in libqt6webenginecore6-bin libqt6svg6 openssl; do
  dependency "$needed" || fail "Depends lacks $needed"
done

# --- the files ---------------------------------------------------------------------------------------
for file in usr/bin/velmora usr/bin/velmora-cli usr/bin/velmora-portal usr/bin/velmora-demo \
  usr/share/applications/org.velmora.Velmora.desktop \
  usr/share/icons/hicolor/scalable/apps/org.velmora.Velmora.svg \
  usr/share/metainfo/org.velmora.Velmora.metainfo.xml usr/share/man/man1/velmora-cli.1.gz \
  usr/share/velmora/portals/qingyou.toml usr/lib/velmora/libvelmora-web.so; do
  [ -e "$root/$file" ] || fail "missing /$file"
done
unexpected=$(cd "$root" && find . -type f | grep -Ev '^\./usr/(bin|lib/velmora|share/(applications|icons|metainfo|man|velmora/portals))/' || true)
[ -z "$unexpected" ] || fail "files outside the expected places: $unexpected"
"$root/usr/bin/velmora-cli" --help | grep '^usage: velmora-cli' >/dev/null || fail "velmora-cli --help"
man_warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/velmora-cli.1.gz" 2>&1 >/dev/null)
[ -z "$man_warnings" ] || fail "man page: $man_warnings"
LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$root/usr/share/man/man1/velmora-cli.1.gz" | grep 'velmora-cli fetch URL' >/dev/null ||
  fail "the man page lacks the fetch command"
desktop-file-validate "$root/usr/share/applications/org.velmora.Velmora.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.velmora.Velmora.metainfo.xml" >/dev/null

# --- the demo ----------------------------------------------------------------------------------------
# Runs BINDIR/velmora-demo offscreen and checks it: the portal answers on loopback, the program starts
# and, after its first paint, loads the installed web module with Qt WebEngine (the engine itself, and
# its helper process, start with the first page a view needs: the first search), stays up, and when it is stopped as a session ending would stop it,
# the demo passes its status on and leaves no process and no temporary file behind.
# The program PID has mapped the web module from the package's folder, and Qt WebEngine with it.
web_module_loaded() {
  grep -q "$root/usr/lib/velmora/libvelmora-web.so" "/proc/$1/maps" 2>/dev/null &&
    grep -q 'libQt6WebEngineCore\.so' "/proc/$1/maps" 2>/dev/null
}
check_demo() {
  local bindir=$1 port="" program_pid="" status=0 left cert
  # Qt's runtime folder goes elsewhere, so that TMPDIR holds only what the demo makes.
  export QT_QPA_PLATFORM=offscreen TMPDIR=$work/tmp XDG_RUNTIME_DIR=$work/runtime
  mkdir -p "$TMPDIR"
  mkdir -m 700 -p "$XDG_RUNTIME_DIR"
  # The portals need nine consecutive ports: a random base below the ephemeral range, another one when
  # something holds them.
  for _ in 1 2 3 4 5; do
    port=$((20000 + RANDOM % 8000))
    # In its own process group, so that nothing of the demo can outlive the check.
    setsid env VELMORA_PORTAL_PORT="$port" "$bindir/velmora-demo" >"$work/demo.log" 2>&1 &
    demo_pid=$!
    for _ in $(seq 300); do
      kill -0 "$demo_pid" 2>/dev/null || break
      program_pid=$(pgrep -g "$demo_pid" -x velmora || true)
      [ -n "$program_pid" ] && web_module_loaded "$program_pid" && break
      sleep 0.1
    done
    kill -0 "$demo_pid" 2>/dev/null && break
    wait "$demo_pid" || true
    demo_pid=""
    grep -q 'could not start' "$work/demo.log" || { cat "$work/demo.log" >&2; fail "velmora-demo ended early"; }
  done
  [ -n "$demo_pid" ] || fail "no free ports for the demo portal"
  [ -n "$program_pid" ] && web_module_loaded "$program_pid" ||
    { cat "$work/demo.log" >&2; fail "the program did not load its web module with Qt WebEngine"; }

  # The start-up list pages through velmora-cli, and line 0 over TLS with the demo's own certificate.
  VELMORA_MAIN_HOST=127.0.0.1:$port "$bindir/velmora-cli" menu >"$work/menu.txt" ||
    fail "the demo portal's list pages did not load"
  cert=$(echo "$TMPDIR"/velmora-demo.*/cert.pem)
  [ "$(curl -s --cacert "$cert" -o /dev/null -w '%{http_code}' "https://127.0.0.1:$((port + 1))/")" != 000 ] ||
    fail "line 0 does not answer over TLS"

  # Still up a moment later; then stopped.
  sleep 2
  kill -0 "$program_pid" 2>/dev/null || { cat "$work/demo.log" >&2; fail "the program died"; }
  kill -TERM "$program_pid"
  wait "$demo_pid" || status=$?
  [ "$status" = 143 ] || { cat "$work/demo.log" >&2; fail "velmora-demo ended with $status, not the program's 143"; }
  for _ in $(seq 100); do
    pgrep -g "$demo_pid" >/dev/null || break
    sleep 0.1
  done
  left=$(pgrep -g "$demo_pid" -a || true)
  demo_pid=""
  [ -z "$left" ] || fail "processes left after the demo: $left"
  [ -z "$(ls -A "$TMPDIR")" ] || fail "the demo left $(ls -A "$TMPDIR")"
  if grep -E 'Could not find|Cannot load|cannot open shared|Fatal|Segmentation' "$work/demo.log" >&2; then
    fail "errors in the demo's output"
  fi
  echo "package: $bindir/velmora-demo: portal on $port ($(wc -l <"$work/menu.txt") menu lines), program up, all stopped"
}

check_demo "$root/usr/bin"
# The packaged wrapper's own processes: signals, a killed demo and what it left.
tests/demo/velmora_demo_test.sh "$root/usr/bin/velmora-demo"

# --- install and remove (on request) -----------------------------------------------------------------
if [ "${1:-}" = --install ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$deb" >/dev/null
  listed=$(dpkg -L velmora)
  files=$(while read -r f; do if [ -f "$f" ]; then echo "$f"; fi; done <<<"$listed")
  dirs=$(while read -r d; do if [ -d "$d" ]; then echo "$d"; fi; done <<<"$listed")
  echo "package: installed $(wc -l <<<"$files") files:"
  sed 's/^/  /' <<<"$files"
  [ "$(command -v velmora)" = /usr/bin/velmora ] || fail "velmora is not on PATH"
  velmora-cli --help >/dev/null
  check_demo /usr/bin
  DEBIAN_FRONTEND=noninteractive $sudo apt-get remove -y -qq velmora >/dev/null
  case "$(dpkg-query -W -f='${Status}' velmora 2>/dev/null || true)" in
    "" | *not-installed) ;;
    *) fail "dpkg still lists velmora after apt remove" ;;
  esac
  while read -r f; do
    [ ! -e "$f" ] || fail "$f left after apt remove"
  done <<<"$files"
  # A folder the package made stays only when another package owns it too.
  while read -r d; do
    [ ! -d "$d" ] || dpkg -S "$d" >/dev/null 2>&1 || fail "$d left after apt remove"
  done <<<"$dirs"
  echo "package: apt remove took every file away"
fi
