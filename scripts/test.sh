#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite. Exits non-zero when a test fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
source scripts/env.sh
export QT_QPA_PLATFORM=offscreen

cmake --preset release -DVELMORA_WERROR=ON >/dev/null
cmake --build --preset release
ctest --preset release -j2
