#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite. Exits non-zero when a test fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
source scripts/env.sh
export QT_QPA_PLATFORM=offscreen

cmake --preset release -DVELMORA_WERROR=ON >/dev/null
cmake --build --preset release
# The core tests keep the cores busy, two at a time; the GUI tests spend most of their time waiting for
# pages, so more of them run side by side (VELMORA_GUI_TEST_JOBS, default four).
status=0
ctest --preset release -j2 -LE gui || status=1
ctest --preset release -j"${VELMORA_GUI_TEST_JOBS:-4}" -L gui || status=1
exit "$status"
