#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite: the
# sanitizer builds (scripts/sanitize.sh, skipped with KORVANE_SKIP_SANITIZE=1),
# a bounded run of every fuzz target (scripts/fuzz.sh, skipped with
# KORVANE_SKIP_FUZZ=1), and the test suite of the normal build. Every stage
# runs whatever an earlier one found; a table of their results closes the
# output, and the script exits non-zero when any stage failed.
set -uo pipefail
cd "$(dirname "$0")/.."
export QT_QPA_PLATFORM=offscreen

names=()
results=()
failed=0
# Runs one stage and records how it ended.
stage() {
  local name=$1
  shift
  echo "=== $name"
  local status=0
  "$@" || status=$?
  names+=("$name")
  if [ "$status" -eq 0 ]; then
    results+=("passed")
  else
    results+=("FAILED (exit $status)")
    failed=1
  fi
}
skipped() {
  names+=("$1")
  results+=("skipped ($2)")
}

stage setup ./scripts/setup.sh
if [ "${KORVANE_SKIP_SANITIZE:-0}" != 1 ]; then
  stage sanitizers ./scripts/sanitize.sh
else
  skipped sanitizers KORVANE_SKIP_SANITIZE=1
fi
if [ "${KORVANE_SKIP_FUZZ:-0}" != 1 ]; then
  stage fuzz ./scripts/fuzz.sh
else
  skipped fuzz KORVANE_SKIP_FUZZ=1
fi
stage "test suite" ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 600

echo
echo "| stage | result |"
echo "| --- | --- |"
for i in "${!names[@]}"; do
  echo "| ${names[$i]} | ${results[$i]} |"
done
exit "$failed"
