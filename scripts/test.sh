#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite: the
# sanitizer builds (scripts/sanitize.sh, skipped with KORVANE_SKIP_SANITIZE=1),
# a bounded run of every fuzz target (scripts/fuzz.sh, skipped with
# KORVANE_SKIP_FUZZ=1), and the test suite of the normal build, last, so that
# its summary closes the output.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
if [ "${KORVANE_SKIP_SANITIZE:-0}" != 1 ]; then
  ./scripts/sanitize.sh
fi
if [ "${KORVANE_SKIP_FUZZ:-0}" != 1 ]; then
  ./scripts/fuzz.sh
fi
ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 600
