#!/usr/bin/env bash
# The hub-to-tip example, then korvane-cli batch over the cases it built:
# both reports have one line per case.
#
#   tests/python_example_test.sh PYTHON KORVANE_CLI EXAMPLE_DIR
set -euo pipefail
python=$1
cli=$2
example=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/korvane-hub-XXXXXX")
trap 'rm -rf "$work"' EXIT

"$python" "$example/hub_to_tip.py" "$work/row" --jobs 2
[ "$(wc -l <"$work/row/report.csv")" -eq 6 ] || { echo "the example's report has not five cases"; exit 1; }
"$cli" batch "$work"/row/span* --jobs 2 --report "$work/batch.csv"
[ "$(wc -l <"$work/batch.csv")" -eq 6 ] || { echo "the batch report has not five cases"; exit 1; }
[ "$(cut -d, -f2 "$work/batch.csv" | sort -u | tr '\n' ' ')" = "0 status " ] || {
  echo "a case of the batch failed"; cat "$work/batch.csv"; exit 1; }
