#!/usr/bin/env bash
# Installs what is missing, builds, starts the sample portals on loopback and the program against the
# first one. The portals are stopped when the program exits.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
source scripts/env.sh

cmake --preset release >/dev/null
cmake --build --preset release --target velmora velmora-portal

# Playback line 0 is HTTPS. The portal serves it with a self-signed certificate made here, and Chromium
# is told to accept that one key, and only it, for this run (a script's choice, never the program's).
cert_output=$(scripts/make-cert.sh)
eval "$(grep '^export ' <<<"$cert_output")"
spki=$(tail -n 1 <<<"$cert_output")
export QTWEBENGINE_CHROMIUM_FLAGS="$QTWEBENGINE_CHROMIUM_FLAGS --ignore-certificate-errors-spki-list=$spki"

# Every host points at the portal, also over a settings file that names another portal (the environment
# wins over the file); another port moves every host with it.
port=${VELMORA_PORTAL_PORT:-28380}
export VELMORA_SEARCH_HOST=127.0.0.1:$port VELMORA_MAIN_HOST=127.0.0.1:$port
for line in 0 1 2 3 4 5 6; do
  export "VELMORA_LINE${line}_HOST=127.0.0.1:$((port + 1 + line))"
done
# The second portal's rule (the build tree's data/portals/qingyou.toml) follows the port as well.
export VELMORA_PORTAL_HOSTS="qingyou.site=127.0.0.1:$((port + 8))"

# The first portal on $port, its lines on the seven ports after it and the second portal (青柚影视) on
# $port + 8. 雪原追光 gains an episode every two minutes; `kill -USR1` of the portal adds one at once.
build/release/tools/sample-portal/velmora-portal --port "$port" &
portal_pid=$!
echo "run.sh: the portal's 雪原追光 gains an episode every 120 s, or now with: kill -USR1 $portal_pid"
trap 'kill "$portal_pid" 2>/dev/null || true; wait "$portal_pid" 2>/dev/null || true' EXIT

# The program reads the list pages once, at start-up: wait (at most 10 s) until the portal answers.
for _ in $(seq 100); do
  curl -sf -o /dev/null "http://127.0.0.1:$port/" && break
  kill -0 "$portal_pid" 2>/dev/null || { echo "run.sh: the sample portal did not start" >&2; exit 1; }
  sleep 0.1
done

status=0
build/release/src/app/velmora || status=$?
exit "$status"
