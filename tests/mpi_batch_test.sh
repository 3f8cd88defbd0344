#!/usr/bin/env bash
# batch --mpi against batch --jobs: eight copies of an example (shortened to
# a few generations) run under mpirun with four ranks and, in a second set,
# with four local jobs; every case must leave the same files, and the two
# reports the same lines but for the wall time (the sixth column).
#
#   tests/mpi_batch_test.sh KORVANE_CLI MPIEXEC EXAMPLES_DIR
set -euo pipefail
cli=$1
mpiexec=$2
examples=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/korvane-mpi-XXXXXX")
trap 'rm -rf "$work"' EXIT

for set in mpi jobs; do
  mkdir -p "$work/$set"
  for i in 1 2 3 4 5 6 7 8; do
    cp -r "$examples/profile-naca-de" "$work/$set/case$i"
    # A generation limit of 20 keeps the runs short.
    sed -i '2s/.*/20/' "$work/$set/case$i/InterDE.r"
  done
done

(cd "$work/mpi" && "$mpiexec" --oversubscribe --allow-run-as-root -n 4 \
  "$cli" batch --mpi case1 case2 case3 case4 case5 case6 case7 case8 --report report.csv) \
  2>"$work/mpi.err" || { cat "$work/mpi.err"; exit 1; }
(cd "$work/jobs" && "$cli" batch --jobs 4 case1 case2 case3 case4 case5 case6 case7 case8 \
  --report report.csv) 2>"$work/jobs.err" || { cat "$work/jobs.err"; exit 1; }

status=0
for i in 1 2 3 4 5 6 7 8; do
  diff -r -x .korvane-lock "$work/jobs/case$i" "$work/mpi/case$i" || status=1
done
strip_time() { cut -d, -f1-5,7- "$1"; }
diff <(strip_time "$work/jobs/report.csv") <(strip_time "$work/mpi/report.csv") || status=1
[ "$(wc -l <"$work/mpi/report.csv")" -eq 9 ] || { echo "the report has not one line per case"; status=1; }
grep -q "^case8,0," "$work/mpi/report.csv" || { echo "case8 did not complete"; status=1; }
exit $status
