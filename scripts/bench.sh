#!/usr/bin/env bash
# Prints the speed figures of Korvane in one table: the solver at 200 and
# 399 contour points, the two factorizations, one evaluation and one
# geometry build at the examples' point counts, a DE generation of NP = 60
# and whole runs of two examples on 1 and on all threads.
#
# Usage: scripts/bench.sh [BUILD_DIR]   (default: build; built first)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" --parallel "$(nproc)" >/dev/null
bin=$build/bin
all=$(nproc)

# The median real time of a benchmark, in the unit it prints.
median() {  # program filter
  "$bin/$1" --benchmark_filter="$2" --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
    awk -F, '/_median"/ {printf "%.3g %s", $3, $5}'
}

# Wall time in seconds of a korvane-cli run on a copy of an example.
run_time() {  # example threads
  local dir
  dir=$(mktemp -d)
  cp -r "examples/$1/." "$dir"
  local start end
  start=$(date +%s.%N)
  "$bin/korvane-cli" run "$dir" --answer no --threads "$2" >/dev/null 2>&1 || true
  end=$(date +%s.%N)
  rm -rf "$dir"
  awk -v a="$start" -v b="$end" 'BEGIN {printf "%.3f s", b - a}'
}

row() { printf '| %-58s | %14s | %-22s |\n' "$1" "$2" "$3"; }

echo "| figure | measured | goal |"
echo "|---|---|---|"
for arithmetic in 0 1; do
  name=exact
  [ "$arithmetic" = 1 ] && name=vector
  row "solve, 199 points (100 stations), $name" "$(median flow_bench "BM_SolveCascadeFlow/stations:100/vector:$arithmetic\$")" "<= 300 us at 200"
  row "solve, 399 points, $name" "$(median flow_bench "BM_SolveCascadeFlow/stations:200/vector:$arithmetic\$")" "<= 1.5 ms"
done
for n in 75 150 200 399; do
  row "own LU, $n unknowns" "$(median flow_bench "BM_Factorization<korvane::FactorAndSolve>/$n\$")" ""
  row "Eigen PartialPivLU object, $n unknowns" "$(median flow_bench "BM_Factorization<EigenPartialPivLU>/$n\$")" ""
  row "blocked LU of the vector solver, $n unknowns" "$(median flow_bench "BM_Factorization<.*BlockedFactorAndSolve>/$n\$")" ""
done
row "one evaluation (Bezier example, 73 points)" "$(median objective_bench 'BM_ObjectiveFunction$')" "<= 80 us"
row "geometry, Bezier (73 points)" "$(median geometry_bench 'BM_BuildBezierGeometry$')" "<= 20 us"
row "geometry, PARSEC 4 (77 points)" "$(median geometry_bench 'BM_BuildParsec4Geometry$')" "<= 20 us"
row "geometry, BP3333" "$(median geometry_bench 'BM_BuildBP3333Geometry$')" "<= 20 us"
row "flow solution, 200 elements (bl_bench)" "$(median bl_bench 'BM_SolveCascadeFlow$')" ""
row "boundary layers, 200 elements, Michel" "$(median bl_bench 'BM_BoundaryLayers/0$')" "< 5 % of the solve"
row "boundary layers, 200 elements, e^9" "$(median bl_bench 'BM_BoundaryLayers/1$')" "< 5 % of the solve"
for t in 1 2 4 8 "$all"; do
  row "DE run NP=60, 20 generations, $t threads" "$(median de_bench "BM_DeGeneration/$t/")" ""
done
for t in 1 4 "$all"; do
  row "DE run NP=170, $t threads" "$(median de_bench "BM_DeLargePopulation/$t/")" ""
done
row "pd-bezier-de, whole process, 1 thread" "$(run_time pd-bezier-de 1)" ""
row "pd-bezier-de, whole process, $all threads" "$(run_time pd-bezier-de "$all")" ">= 8x faster than 1"
row "profile-naca-de, whole process" "$(run_time profile-naca-de "$all")" "< 0.1 s"
