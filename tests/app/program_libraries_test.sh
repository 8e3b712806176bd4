#!/usr/bin/env bash
# What the program's executable binds at its start, its own libraries' libraries included: no Qt WebEngine
# library (they come with the web module, which it loads after its first paint) and no libcurl (opened at
# the first transfer, on the worker that makes it). Arguments: the executable, the module.
set -euo pipefail
program=$1
module=$2
needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }
loaded=$(ldd "$program")
if grep -iE 'webengine|libcurl' <<<"$loaded"; then
  echo "$program binds these at its start" >&2
  exit 1
fi
needed "$module" | grep -q '^libQt6WebEngineCore\.so' || { echo "$module does not link Qt WebEngine" >&2; exit 1; }
