#!/usr/bin/env bash
# Builds and tests Korvane under the sanitizers, with clang:
#  - build-asan: AddressSanitizer and UndefinedBehaviorSanitizer; the whole
#    headless test suite;
#  - build-tsan: ThreadSanitizer; the tests that run work on several threads
#    (batch evaluation, the multi-thread geometry and flow tests, the run's
#    worker and the threads that show it).
# The window program is not part of these builds: Qt's libraries are not
# built with the sanitizers, and under ThreadSanitizer they only report
# inside Qt. The worker/window hand-over is covered by the headless tests in
# tests/handover_test.cpp instead.
#
# Usage: scripts/sanitize.sh [asan|tsan]...   (default: both)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)

# The tests that run under ThreadSanitizer, as ctest name patterns (Suite.Name).
tsan_tests=(
  'ConcurrencyTest\.ParallelBuildsMatchSequentialBuilds$'
  'GeometryDispatch\.BuildsOnSeveralThreadsMatchASingleBuild$'
  'CascadeSolver\.ConcurrentSolutionsMatchSerialOnes$'
  'EvaluateBatch\.'
  'EvaluateSequence\.'
  'TaskPool\.'
  'DifferentialEvolution\.InitialPopulationIsDrawnThenEvaluatedAsOneBatch$'
  'DeDriver\.OutputFilesDoNotDependOnTheThreadCount$'
  'ExamplesTest\.'
  'ExtensionExamplesTest\.'
  'HeadlessServicesTest\.'
  'RunMonitorHandOver\.'
  'RunHandOver\.'
  'ViscousRun\.'
  'CascadeArithmetic.*Concurrent'
  'BatchCommandTest\.ConcurrentRuns'
)

# The Python module and the MPI batch are left out: the interpreter and the
# MPI library are not built with the sanitizers (a sanitized module cannot
# load into an interpreter that is not); the batch they share runs here in
# korvane-cli batch.
configure_and_build() {  # tree sanitizers
  CC=clang CXX=clang++ cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKORVANE_SANITIZE="$2" -DKORVANE_BUILD_APP=OFF -DKORVANE_BUILD_BENCH=OFF \
    -DKORVANE_BUILD_PYTHON=OFF -DKORVANE_MPI=OFF >/dev/null
  cmake --build "$1" --parallel "$jobs"
}

run_asan() {
  echo "== AddressSanitizer + UndefinedBehaviorSanitizer (build-asan)"
  configure_and_build build-asan address,undefined
  # allocator_may_return_null: the allocation tests ask for more memory than
  # any heap has and expect the null that new (nothrow) gives everywhere else.
  ASAN_OPTIONS=halt_on_error=1:abort_on_error=0:detect_leaks=1:allocator_may_return_null=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure --no-tests=error --parallel "$jobs" --timeout 900
}

run_tsan() {
  echo "== ThreadSanitizer (build-tsan)"
  configure_and_build build-tsan thread

  # Every pattern must still name a test: a renamed test would otherwise drop
  # out of this run unnoticed.
  local pattern
  for pattern in "${tsan_tests[@]}"; do
    if ctest --test-dir build-tsan -N -R "^${pattern}" | grep -q '^Total Tests: 0$'; then
      echo "sanitize.sh: no test matches ${pattern}" >&2
      exit 1
    fi
  done
  local filter
  filter="^($(IFS='|'; echo "${tsan_tests[*]}"))"

  TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" \
    ctest --test-dir build-tsan --output-on-failure --no-tests=error --parallel "$jobs" \
      --timeout 900 -R "$filter"
}

steps=("$@")
[ ${#steps[@]} -eq 0 ] && steps=(asan tsan)
for step in "${steps[@]}"; do
  case "$step" in
    asan) run_asan ;;
    tsan) run_tsan ;;
    *) echo "usage: scripts/sanitize.sh [asan|tsan]..." >&2; exit 2 ;;
  esac
done
