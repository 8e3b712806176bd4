#!/usr/bin/env bash
# velmora-demo's own processes, with stand-ins for the program and the portal (each notes its process
# id and the signals it gets): however the demo script ends, the portal and the program end with it;
# SIGTERM and SIGINT close the program; the folder a killed demo left is removed by the next one, and
# nothing else is.
#   tests/demo/velmora_demo_test.sh PATH/TO/velmora-demo
set -euo pipefail
set -m  # each demo in a job of its own, where SIGINT is not ignored as in a script's background

demo=$(readlink -f "$1")
work=$(mktemp -d)
cleanup() {
  local pid
  {
    for pid in $(cat "$work"/notes/*.pid 2>/dev/null); do
      kill -KILL "$pid" || true
    done
    for pid in ${keep_pids:-} ${demo_pid:-}; do
      kill -KILL -- -"$pid" || true  # a job's whole group
    done
    wait || true  # quietly: the shell would report each killed job
  } 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "velmora_demo_test: $*" >&2
  for f in "$work"/notes/*; do [ -f "$f" ] && echo "  $(basename "$f"): $(cat "$f")" >&2; done
  exit 1
}

bindir=$work/bin
mkdir -p "$bindir" "$work/notes" "$work/tmp"
cp "$demo" "$bindir/velmora-demo"
export TMPDIR=$work/tmp NOTES=$work/notes

# The portal: says it listens, then waits to be ended.
cat >"$bindir/velmora-portal" <<'STUB'
#!/usr/bin/env bash
echo $$ >"$NOTES/portal.pid"
echo "portal 127.0.0.1:$2"
exec sleep 600
STUB
# The program: ends at once when told to, otherwise when a signal comes, noting which.
cat >"$bindir/velmora" <<'STUB'
#!/usr/bin/env bash
[ -n "${PROGRAM_ENDS_AT_ONCE:-}" ] && exit 0
sleep 600 &
sleeper=$!
trap 'echo TERM >>"$NOTES/program.signals"; kill $sleeper; exit 143' TERM
trap 'echo INT >>"$NOTES/program.signals"; kill $sleeper; exit 130' INT
echo $$ >"$NOTES/program.pid.new"
mv "$NOTES/program.pid.new" "$NOTES/program.pid"
wait $sleeper
STUB
chmod +x "$bindir"/*

# Polls for a condition for at most ten seconds.
within_10s() {
  local _
  for _ in $(seq 200); do
    eval "$1" && return 0
    sleep 0.05
  done
  return 1
}
gone() { ! kill -0 "$1" 2>/dev/null; }

# Starts the demo and waits until its program runs; sets demo_pid, portal, program.
start_demo() {
  rm -f "$NOTES"/*
  # Started as a user's shell starts it, with SIGINT and SIGHUP at their defaults: a script run in
  # another's background (a CI job, say) inherits SIGINT ignored, one run under nohup SIGHUP ignored,
  # and bash can neither trap nor undo a signal ignored when it started.
  VELMORA_PORTAL_PORT=28380 perl -e '$SIG{INT} = $SIG{HUP} = "DEFAULT"; exec @ARGV or die "exec: $!"' \
    "$bindir/velmora-demo" >"$work/demo.log" 2>&1 &
  demo_pid=$!
  within_10s '[ -f "$NOTES/program.pid" ]' || fail "the demo did not start its program: $(cat "$work/demo.log")"
  portal=$(cat "$NOTES/portal.pid")
  program=$(cat "$NOTES/program.pid")
}

# signal, the demo's status, the signal the program gets
for row in "TERM 143 TERM" "INT 130 TERM" "HUP 129 TERM"; do
  read -r signal expected_status expected_program <<<"$row"
  start_demo
  kill -"$signal" "$demo_pid"
  within_10s "gone $demo_pid" || fail "SIG$signal: the demo did not end"
  status=0
  wait "$demo_pid" || status=$?
  [ "$status" = "$expected_status" ] || fail "SIG$signal: the demo ended with $status, not $expected_status"
  [ "$(cat "$NOTES/program.signals" 2>/dev/null)" = "$expected_program" ] ||
    fail "SIG$signal: the program got '$(cat "$NOTES/program.signals" 2>/dev/null)', not $expected_program"
  within_10s "gone $portal && gone $program" || fail "SIG$signal: the portal or the program outlived the demo"
  [ -z "$(ls -A "$TMPDIR")" ] || fail "SIG$signal: the demo left $(ls -A "$TMPDIR")"
  echo "velmora_demo_test: SIG$signal: program closed, demo status $status, portal gone, nothing left"
done

# A killed demo takes the portal and the program along; its folder stays until the next demo starts.
start_demo
{
  kill -KILL "$demo_pid"
  wait "$demo_pid"
} 2>/dev/null || true
demo_pid=""
within_10s "gone $portal && gone $program" || fail "SIGKILL: the portal or the program outlived the demo"
left=$(ls -A "$TMPDIR")
[ -n "$left" ] || fail "SIGKILL: no folder left to test the clean-up with"
echo "velmora_demo_test: SIGKILL: portal and program gone, $left left"

# Folders the next demo must keep: one whose demo still runs, one whose process id now belongs to some
# other program, one without a process id (a demo just starting).
bash -c 'sleep 600; :' velmora-demo &
keep_pids="$!"
sleep 600 &
keep_pids="$keep_pids $!"
disown -a  # ended by the clean-up, without the shell reporting them
mkdir "$TMPDIR/velmora-demo.running" "$TMPDIR/velmora-demo.reused" "$TMPDIR/velmora-demo.starting"
read -r running reused <<<"$keep_pids"
echo "$running" >"$TMPDIR/velmora-demo.running/pid"
echo "$reused" >"$TMPDIR/velmora-demo.reused/pid"
PROGRAM_ENDS_AT_ONCE=1 "$bindir/velmora-demo" >"$work/demo.log" 2>&1 || fail "the next demo failed: $(cat "$work/demo.log")"
now=$(ls -A "$TMPDIR" | sort | tr '\n' ' ')
[ "$now" = "velmora-demo.running velmora-demo.starting " ] || fail "after the next demo: '$now'"
echo "velmora_demo_test: the next demo removed the killed demo's folder and kept the others"
