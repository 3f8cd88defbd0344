#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ in build-fuzz/ (clang, address and
# undefined-behaviour sanitizers) and runs each for a bounded time on a copy
# of its seed corpus fuzz/corpus/<target>/, so the repository stays as it is.
# Exits non-zero when any target finds a crash, a hang or a leak; the input
# that caused it is kept in build-fuzz/artifacts/.
#
#   FUZZ_SECONDS=N      seconds per target (default 15)
#   FUZZ_TARGETS="a b"  run only these targets (names of fuzz/*_fuzz.cpp)
#   FUZZ_TIMEOUT=N      seconds one input may take before it counts as a hang (default 10)
#   FUZZ_RSS_MB=N       memory limit per target in MB (default 2048)
#   FUZZ_JOBS=N         build jobs (default: all processors)
#   FUZZ_KEEP_CORPUS=1  grow a corpus in build-fuzz/corpus/<target>/ from run to run
#                       instead of starting from the seeds each time
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-fuzz
seconds=${FUZZ_SECONDS:-15}
timeout=${FUZZ_TIMEOUT:-10}
rss=${FUZZ_RSS_MB:-2048}
jobs=${FUZZ_JOBS:-$(nproc)}

if ! command -v clang++ >/dev/null; then
  echo "fuzz.sh: clang++ is missing (Debian packages clang and libclang-rt-N-dev; scripts/setup.sh installs them)" >&2
  exit 2
fi

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
# Several invocations may share build-fuzz/ (one per group of targets, run
# side by side): only one configures and builds at a time, the others wait
# for it and then find the programs up to date.
mkdir -p "$build"
exec 9>"$build/.build-lock"
flock 9
cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DKORVANE_FUZZ=ON -DKORVANE_BUILD_APP=OFF \
  -DKORVANE_BUILD_TESTS=OFF -DKORVANE_BUILD_BENCH=OFF -DKORVANE_BUILD_PYTHON=OFF \
  -DKORVANE_MPI=OFF >/dev/null
cmake --build "$build" --target fuzz --parallel "$jobs"
exec 9>&-

targets=()
if [ -n "${FUZZ_TARGETS:-}" ]; then
  read -r -a targets <<<"$FUZZ_TARGETS"
else
  for source in fuzz/*_fuzz.cpp; do
    name=$(basename "$source" .cpp)
    targets+=("$name")
  done
fi

work=$(mktemp -d "$build/run.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tmp" "$build/artifacts"
# The targets keep their scratch files under TMPDIR; it goes with $work.
# Each target has a folder of its own there: the case targets report any
# change in the temporary folder that their run did not make.
export TMPDIR=$work/tmp
# Undefined behaviour must end the run like a crash does, so that libFuzzer
# keeps the input.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}

failed=()
for target in "${targets[@]}"; do
  binary=$build/bin/$target
  if [ ! -x "$binary" ]; then
    echo "fuzz.sh: no program $binary" >&2
    failed+=("$target")
    continue
  fi
  if [ "${FUZZ_KEEP_CORPUS:-0}" = 1 ]; then
    corpus=$build/corpus/$target
  else
    corpus=$work/corpus/$target
  fi
  mkdir -p "$corpus"
  [ -d "fuzz/corpus/$target" ] && cp -n fuzz/corpus/"$target"/* "$corpus"/ 2>/dev/null || true
  mkdir -p "$work/cwd/$target" "$work/tmp/$target"
  log=$work/$target.log
  echo "== $target: ${seconds} s"
  status=0
  (cd "$work/cwd/$target" && export TMPDIR="$work/tmp/$target" &&
    "$binary" -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb="$rss" \
      -artifact_prefix="$build/artifacts/$target-" -print_final_stats=1 \
      "$corpus" </dev/null >"$log" 2>&1) || status=$?
  if [ "$status" -ne 0 ]; then
    echo "   FAILED (exit $status); the end of its log:"
    tail -n 40 "$log" | sed 's/^/   /'
    cp "$log" "$build/artifacts/$target.log"
    failed+=("$target")
  else
    grep -E "^stat::number_of_executed_units|^#[0-9]+.*DONE|^Done [0-9]+ runs in" "$log" | sed 's/^/   /' || true
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz.sh: failures in: ${failed[*]} (inputs and logs in $build/artifacts/)" >&2
  exit 1
fi
echo "fuzz.sh: ${#targets[@]} targets ran ${seconds} s each without a finding"
