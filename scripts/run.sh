#!/usr/bin/env bash
# Installs what is missing, builds, starts the sample portal on loopback and the program against it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
source scripts/env.sh

cmake --preset release >/dev/null
cmake --build --preset release --target velmora velmora-portal
exec build/release/src/app/velmora
