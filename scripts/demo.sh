#!/usr/bin/env bash
# Installs what is missing, builds, and runs the bundled example case: an
# inverse design of a compressor blade against a target pressure
# distribution. The case is copied to build/demo so the example stays clean.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh

case_dir=build/demo/pd-bezier-de
rm -rf "$case_dir"
mkdir -p build/demo
cp -r examples/pd-bezier-de "$case_dir"

echo "Running the example case in $case_dir ..."
status=0
build/bin/korvane-cli run --answer no "$case_dir" || status=$?
echo
if [ "$status" -eq 0 ]; then
  echo "Results are in $case_dir (console log: $case_dir/stdout.out)."
else
  echo "The run stopped (exit status $status); its console log is $case_dir/stdout.out."
fi
exit "$status"
