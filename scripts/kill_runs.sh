#!/usr/bin/env bash
# Kills `korvane-cli run` with SIGKILL at random moments and checks that the
# case folder always holds one whole result set, the earlier or the new one,
# and that the next run leaves no temporary:
#
#   scripts/kill_runs.sh build/bin/korvane-cli [KILLS]      (default 150)
#
# The case is a copy of examples/pd-bezier-de whose evaluation limit
# alternates between two values, so that the set a run would write always
# differs from the one already there. After each kill a reader
# (`korvane-cli export`) looks at the folder, as the window or a script
# would; its result files are then compared with the set that was there
# before the run and with the set of a clean run of the same options. The
# next run then runs to its end and must leave no temporary and no commit
# marker. Every other time the first to look is instead a run that stops
# at once (an optimizer the program does not know), after the start a run
# makes in its folder, and it must leave no temporary either.
#
# When strace is there, each rename is delayed by 20 ms (as a slow or busy
# disk would), so that many kills land while the set is being put in place;
# KILL_RUNS_STRACE=0 runs the program as it is.
set -euo pipefail
cli=$(realpath "${1:-build/bin/korvane-cli}")
kills=${2:-150}
root=$(cd "$(dirname "$0")/.." && pwd)
example=$root/examples/pd-bezier-de
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
use_strace=${KILL_RUNS_STRACE:-1}
command -v strace >/dev/null || use_strace=0

# Variant 0 is the example as it is, variant 1 stops at half its evaluations.
variant() {
  cp "$example/Optimizr.r" "$1/Optimizr.r"
  if [ "$2" = 1 ]; then sed -i '2s/^\([0-9]*\)/500/' "$1/Optimizr.r"; fi
}
run_to_end() { "$cli" run "$1" --answer no --threads 1 >/dev/null 2>&1; }

# The result set: the files a clean run adds to the case, but its logs
# (written in place as the run goes) and the lock.
cp -r "$example" "$work/probe"
run_to_end "$work/probe"
mapfile -t results < <(cd "$work/probe" && for f in *; do
  [ -e "$example/$f" ] || [ "$f" = stdout.out ] || [ "$f" = DEout.txt ] || echo "$f"
done)
for v in 0 1; do
  rm -rf "$work/clean$v"
  cp -r "$example" "$work/clean$v"
  variant "$work/clean$v" "$v"
  run_to_end "$work/clean$v"
  mkdir -p "$work/ref$v"
  for f in "${results[@]}"; do cp "$work/clean$v/$f" "$work/ref$v/"; done
done
if cmp -s "$work/ref0/ConvHistory.prn" "$work/ref1/ConvHistory.prn"; then
  echo "kill_runs.sh: the two variants give the same results; no mix could be seen" >&2
  exit 2
fi

# Whether the result files of folder $1 are those kept in $2 (a file
# missing in both counts as the same).
same_set() {
  local f
  for f in "${results[@]}"; do
    if [ -e "$2/$f" ]; then cmp -s "$1/$f" "$2/$f" || return 1
    elif [ -e "$1/$f" ]; then return 1; fi
  done
}
leftovers() { find "$1" -name '.*.tmp-*' -o -name .korvane-commit | wc -l; }

case=$work/case
cp -r "$example" "$case"
mkdir -p "$work/before"  # the set before each run: none at first
finished=0 before_commit=0 in_commit=0 old=0 new=0 mixed=0 left=0
for ((i = 1; i <= kills; i++)); do
  v=$((i % 2))
  variant "$case" "$v"
  span=0.3  # a run of the case takes about 0.25 s, twice that with slow renames
  [ "$use_strace" = 1 ] && span=0.6
  delay=$(awk -v seed="$RANDOM$i" -v span="$span" 'BEGIN { srand(seed); printf "%.3f", rand() * span }')
  if [ "$use_strace" = 1 ]; then
    strace -f -qq -o /dev/null -e trace=rename,renameat,renameat2 \
      -e inject=rename,renameat,renameat2:delay_enter=20000 \
      "$cli" run "$case" --answer no --threads 1 >/dev/null 2>&1 &
    tracer=$!
    target=""
    while [ -z "$target" ] && kill -0 "$tracer" 2>/dev/null; do
      target=$(pgrep -P "$tracer" || true)
    done
    sleep "$delay"
    [ -n "$target" ] && kill -KILL "$target" 2>/dev/null || true
    status=0
    wait "$tracer" 2>/dev/null || status=$?
  else
    "$cli" run "$case" --answer no --threads 1 >/dev/null 2>&1 &
    target=$!
    sleep "$delay"
    kill -KILL "$target" 2>/dev/null || true
    status=0
    wait "$target" 2>/dev/null || status=$?
  fi
  if [ "$status" = 0 ]; then
    finished=$((finished + 1))
  elif [ -e "$case/.korvane-commit" ]; then
    in_commit=$((in_commit + 1))
  else
    before_commit=$((before_commit + 1))
  fi
  if (((i / 2) % 2 == 0)); then
    # A reader of the finished run: it finishes a commit the kill cut short.
    "$cli" export "$case" --format csv -o "$work/blade.csv" >/dev/null 2>&1 || true
  else
    # The start of the next run, which then stops without optimizing.
    printf 'NOSUCH\n1000\n' >"$case/Optimizr.r"
    run_to_end "$case" || true
    variant "$case" "$v"
    n=$(leftovers "$case")
    if [ "$n" != 0 ]; then
      left=$((left + n))
      echo "kill $i: $n temporaries or markers after the start of the next run" >&2
    fi
  fi
  if same_set "$case" "$work/ref$v"; then
    new=$((new + 1))
  elif same_set "$case" "$work/before"; then
    old=$((old + 1))
  else
    mixed=$((mixed + 1))
    echo "kill $i after ${delay}s: a mixed result set" >&2
  fi
  # The next run: no temporary and no marker may stay.
  run_to_end "$case"
  n=$(leftovers "$case")
  if [ "$n" != 0 ]; then
    left=$((left + n))
    echo "kill $i: $n temporaries or markers after the next run" >&2
  fi
  if ! same_set "$case" "$work/ref$v"; then
    echo "kill $i: the next run did not write the set of a clean run" >&2
    mixed=$((mixed + 1))
  fi
  rm -rf "$work/before"
  mkdir -p "$work/before"
  for f in "${results[@]}"; do cp "$case/$f" "$work/before/"; done
done

echo "kills: $kills (strace-delayed renames: $([ "$use_strace" = 1 ] && echo yes || echo no))"
echo "  killed, no commit marker left:  $before_commit"
echo "  killed, commit marker left:     $in_commit"
echo "  run had finished:               $finished"
echo "sets found: old $old, new $new, mixed $mixed"
echo "temporaries left after the next run: $left"
[ "$mixed" = 0 ] && [ "$left" = 0 ]
