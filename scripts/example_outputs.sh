#!/usr/bin/env bash
# Runs every example case with a given korvane-cli and keeps what each run
# leaves in its folder, so that two builds can be compared file by file:
#
#   scripts/example_outputs.sh build/bin/korvane-cli /tmp/after
#   scripts/example_outputs.sh /other/build/bin/korvane-cli /tmp/before
#   diff -r /tmp/before /tmp/after
#
# Each case runs in a copy of its folder with every question answered "no"
# on one thread and no other flag: a case that needs other settings (the
# NACA layout off for profile-bezier-de) carries them in its "Settings.r".
set -euo pipefail
cli=$(realpath "$1")
out=$2
root=$(cd "$(dirname "$0")/.." && pwd)
rm -rf "$out"
mkdir -p "$out"
for example in "$root"/examples/*/; do
  name=$(basename "$example")
  [ -f "$example/Optimizr.r" ] || continue
  cp -r "$example" "$out/$name"
  flags=(--answer no --threads 1)
  status=0
  "$cli" run "$out/$name" "${flags[@]}" >/dev/null 2>&1 || status=$?
  echo "$status" >"$out/$name/exit-status"
  rm -f "$out/$name/.korvane-lock"
done
