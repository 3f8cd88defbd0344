#!/usr/bin/env bash
# The hub-to-tip cases of hub_to_tip.py run by korvane-cli batch on this
# machine, and by mpirun over MPI ranks (the folders must be on a file
# system every rank sees):
#
#   examples/python/run_batch.sh [OUT_DIR] [RANKS]
#
# Run from the top of the source tree after building into build/.
set -euo pipefail
out=${1:-hub-to-tip}
ranks=${2:-4}
root=$(cd "$(dirname "$0")/../.." && pwd)
cli=$root/build/bin/korvane-cli

PYTHONPATH=$root/build/python /usr/bin/python3 "$root/examples/python/hub_to_tip.py" "$out" --no-run
cases=("$out"/span*)

# One machine: two runs at once, the cores shared between them.
"$cli" batch "${cases[@]}" --jobs 2 --report "$out/batch-report.csv"

# MPI: rank 0 deals the folders, the other ranks run them. Open MPI
# refuses to start as root unless told that it is meant; more ranks than
# cores need --oversubscribe.
mpi=()
if [ "$(id -u)" -eq 0 ]; then mpi+=(--allow-run-as-root); fi
if [ "$ranks" -gt "$(nproc)" ]; then mpi+=(--oversubscribe); fi
mpirun "${mpi[@]}" -n "$ranks" "$cli" batch --mpi "${cases[@]}" --report "$out/mpi-report.csv"
