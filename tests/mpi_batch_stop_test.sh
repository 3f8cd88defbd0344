#!/usr/bin/env bash
# batch --mpi stopped from outside: four copies of an example that would run
# for hours (a generation limit and a stop value no run reaches, every
# question answered yes) go to the two case ranks of mpirun -n 3. Once both
# have written their first generations, SIGNAL goes to TARGET:
#   mpirun  Ctrl-C (INT) or SIGTERM of mpirun, which passes it on to every
#           rank as SIGTERM (and ends a rank that is left with SIGKILL);
#   ranks   SIGTERM to every rank, as a batch system stops the ranks of a job.
# The ranks stop their cases at the next step, the dealer writes the report
# with status 3 for the stopped and the unstarted cases and ends with status
# 3, which mpirun gives on. A mpirun that was signalled itself (Open MPI's)
# ends with status 1 whatever the ranks give: then the report tells.
#
#   tests/mpi_batch_stop_test.sh KORVANE_CLI MPIEXEC EXAMPLES_DIR SIGNAL TARGET
set -euo pipefail
cli=$(realpath "$1")
mpiexec=$2
examples=$3
signal=$4
target=$5
work=$(mktemp -d "${TMPDIR:-/tmp}/korvane-mpi-stop-XXXXXX")
pid=
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

for i in 1 2 3 4; do
  cp -r "$examples/profile-naca-de" "$work/case$i"
  sed -i '2s/.*/1000000/' "$work/case$i/InterDE.r"
  printf 'DE\n2000000000\n' >"$work/case$i/Optimizr.r"
done

# mpirun leaves a rank a second between SIGTERM and SIGKILL; five keep a
# machine busy with other tests from turning the stop into a kill.
export OMPI_MCA_odls_base_sigkill_timeout=5

cd "$work"
# A minimum of 0 is never reached: the runs go on until the stop.
"$mpiexec" --oversubscribe --allow-run-as-root -n 3 \
  "$cli" batch --mpi case1 case2 case3 case4 --min-value 0 --answer yes --report report.csv >out.txt 2>err.txt &
pid=$!

# Until both case ranks have written their first generations (a deadline
# that only turns a hang into a failure).
started() {
  local n=0
  for i in 1 2 3 4; do
    [ "$(wc -c 2>/dev/null <"case$i/DEout.txt" || echo 0)" -gt 100 ] && n=$((n + 1))
  done
  [ "$n" -ge 2 ]
}
for _ in $(seq 1 1200); do
  started && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
started || { echo "the runs did not start"; cat err.txt; exit 1; }

if [ "$target" = ranks ]; then
  kill "-$signal" $(pgrep -P "$pid")
else
  kill "-$signal" "$pid"
fi
status=0
for _ in $(seq 1 1200); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  echo "mpirun did not end after SIG$signal"
  cat err.txt
  exit 1
fi
wait "$pid" || status=$?
pid=

result=0
if [ "$target" = ranks ]; then
  [ "$status" -eq 3 ] || { echo "exit status $status, not 3"; result=1; }
else
  [ "$status" -eq 3 ] || [ "$status" -eq 1 ] || { echo "exit status $status, not 3 (or mpirun's 1)"; result=1; }
fi
grep -q "^batch: 4 cases, 0 failed" err.txt || { echo "the dealer did not finish the batch"; result=1; }
if [ ! -f report.csv ]; then
  echo "no report"
  cat err.txt
  exit 1
fi
[ "$(wc -l <report.csv)" -eq 5 ] || { echo "the report has not one line per case"; result=1; }
for i in 1 2 3 4; do
  grep -q "^case$i,3," report.csv || { echo "case$i is not reported as stopped"; result=1; }
done
# The two cases that ran were stopped at a step and wrote their files.
ran=0
for i in 1 2 3 4; do
  if grep -q "^case$i,3,[0-9]" report.csv; then
    ran=$((ran + 1))
    [ -f "case$i/ConvHistory.prn" ] || { echo "case$i has no ConvHistory.prn"; result=1; }
  fi
done
[ "$ran" -eq 2 ] || { echo "$ran cases ran, not 2"; result=1; }
[ "$result" -eq 0 ] || { cat report.csv; cat err.txt; }
exit $result
