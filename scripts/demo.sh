#!/usr/bin/env bash
# Installs what is missing, builds, and runs the bundled example case: the
# inverse design of a compressor blade against the pressure distribution of
# a NACA 65-(12)10 in cascade, started from the section's fitted blade, as
# korvane-cli new makes a designer's case. The case is copied to build/demo
# so the example stays clean.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh

case_dir=build/demo/naca65-cascade
rm -rf "$case_dir"
mkdir -p build/demo
cp -r examples/naca65-cascade "$case_dir"

echo "Running the example case in $case_dir ..."
status=0
build/bin/korvane-cli run --answer no "$case_dir" || status=$?
echo
if [ "$status" -eq 0 ]; then
  # korvane-cli run has printed how close the design came.
  echo "Results are in $case_dir: ConvHistory.prn (convergence), Bdata.prn (blade),"
  echo "PresDist.prn (its pressure distribution), stdout.out (console log)."
  picture="$case_dir/korvane-view.png"
  if [ -x build/bin/korvane ] && QT_QPA_PLATFORM=offscreen build/bin/korvane --render "$picture" "$case_dir"; then
    echo "Picture of the run: $picture"
  fi
else
  echo "The run stopped (exit status $status); its console log is $case_dir/stdout.out."
fi
exit "$status"
