#!/usr/bin/env bash
# Whole runs of an example on fixed thread counts and on the default, on a
# quiet machine and with busy loops holding some of the cores: the median
# wall, user and system time of each, and the CPU time and start time of
# small processes.
#
# Usage: [OLD_CLI=OTHER/korvane-cli] [BLADE=contour file] \
#        scripts/bench_threads.sh [BUILD_DIR] [REPEATS] [BUSY_LOOPS]
#        (defaults: build, 5, 7; BLADE: the blade of a pd-bezier-de run)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
repeats=${2:-5}
loops=${3:-7}
cli=$build/bin/korvane-cli
work=$(mktemp -d)
busy=()
stop_busy() {
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
  busy=()
}
trap 'stop_busy; rm -rf "$work"' EXIT

# "wall user system" medians of REPEATS runs of a command.
medians() {
  local i
  for ((i = 0; i < repeats; ++i)); do
    /usr/bin/time -f "%e %U %S" -o "$work/t" "$@" >/dev/null 2>&1 || true
    cat "$work/t"
  done | awk '{w[NR]=$1; u[NR]=$2; s[NR]=$3}
    function med(a, n,  i, j, t) {
      for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (a[j] < a[i]) {t = a[i]; a[i] = a[j]; a[j] = t}
      return a[int((n + 1) / 2)]
    }
    END {printf "%.3f %.3f %.3f\n", med(w, NR), med(u, NR), med(s, NR)}'
}

run_example() {  # example threads|default
  rm -rf "$work/case" && cp -r "examples/$1" "$work/case"
  if [[ $2 == default ]]; then
    "$cli" run --answer no "$work/case"
  else
    "$cli" run --answer no "$work/case" --threads "$2"
  fi
}
export -f run_example
export cli work

if [[ -z ${BLADE:-} ]]; then
  run_example pd-bezier-de 1 >/dev/null 2>&1
  BLADE=$work/blade.prn
  cp "$work/case/Bdata.prn" "$BLADE"
fi

printf '| %-34s | %8s | %8s | %8s |\n' "measure" "wall s" "user s" "sys s"
echo "|---|---|---|---|"
for load in quiet busy; do
  if [[ $load == busy ]]; then
    for ((i = 0; i < loops; ++i)); do (while :; do :; done) & busy+=($!); done
  fi
  for threads in 1 2 4 8 default; do
    read -r w u s < <(medians bash -c "run_example pd-bezier-de $threads")
    printf '| %-34s | %8s | %8s | %8s |\n' "pd-bezier-de T=$threads ($load)" "$w" "$u" "$s"
  done
  stop_busy
done
read -r w u s < <(medians bash -c "run_example profile-naca-de default")
printf '| %-34s | %8s | %8s | %8s |\n' "profile-naca-de default" "$w" "$u" "$s"
# Process start: the median over 50 starts in a row, in milliseconds.
starts() {
  local i
  for ((i = 0; i < repeats; ++i)); do
    local begin end
    begin=$(date +%s%N)
    for ((j = 0; j < 50; ++j)); do "$@" >/dev/null 2>&1 || true; done
    end=$(date +%s%N)
    echo $(((end - begin) / 50000))
  done | sort -n | awk '{v[NR]=$1} END {printf "%.3f", v[int((NR + 1) / 2)] / 1000}'
}
for program in "$cli" ${OLD_CLI:+"$OLD_CLI"}; do
  tag=this; [[ $program == "$cli" ]] || tag=old
  printf '| %-34s | %8s ms |\n' "--help ($tag build)" "$(starts "$program" --help)"
  printf '| %-34s | %8s ms |\n' "analyze, 73 points ($tag build)" \
    "$(starts "$program" analyze "$BLADE" --pitch-chord 1 --stagger 30 --beta1 45 -o "$work/pd.prn")"
done
