#!/usr/bin/env bash
# The program's executable binds no Qt WebEngine library at its start: they come with the web module,
# which it loads after its first paint. Arguments: the executable, the module.
set -euo pipefail
program=$1
module=$2
needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }
if needed "$program" | grep -i webengine; then
  echo "$program links Qt WebEngine itself" >&2
  exit 1
fi
needed "$module" | grep -q '^libQt6WebEngineCore\.so' || { echo "$module does not link Qt WebEngine" >&2; exit 1; }
