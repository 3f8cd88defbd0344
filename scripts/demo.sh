#!/usr/bin/env bash
# Installs what is missing, builds, and runs the bundled example case: the
# inverse design of a compressor blade against the pressure distribution of
# a NACA 65-(12)10 in cascade, started from the section's fitted blade, as
# korvane-cli new makes a designer's case. The case is copied to build/demo
# so the example stays clean. The set-up's and the run's messages go to log
# files; the terminal gets where they are, the result in two lines and the
# command that opens the case in the window.
set -euo pipefail
caller_dir=$PWD
cd "$(dirname "$0")/.."
root=$PWD
# Paths as the caller can type them: relative from the repository's folder,
# absolute from anywhere else.
shown() {
  if [ "$caller_dir" = "$root" ]; then echo "$1"; else echo "$root/$1"; fi
}

mkdir -p build
setup_log=build/setup.log
echo "Installing what is missing and building Korvane; the output goes to $(shown "$setup_log")"
echo "(a few minutes the first time; sudo may ask for a password to install Debian packages) ..."
if ! ./scripts/setup.sh >"$setup_log" 2>&1; then
  echo
  tail -n 20 "$setup_log"
  echo
  echo "The set-up failed; its last lines are above, the whole output is in $(shown "$setup_log")."
  exit 1
fi

# Qt warns on every start when XDG_RUNTIME_DIR is unset (a root shell, a
# container); the picture below is drawn with a private folder then.
runtime_dir=
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  runtime_dir=$(mktemp -d)  # mode 0700
  export XDG_RUNTIME_DIR=$runtime_dir
fi
cleanup() { [ -z "$runtime_dir" ] || rm -rf "$runtime_dir"; }
trap cleanup EXIT

case_dir=build/demo/naca65-cascade
run_log=build/demo/run.log
rm -rf "$case_dir"
mkdir -p build/demo
cp -r examples/naca65-cascade "$case_dir"

echo "Designing a blade back from the pressure distribution of a NACA 65-(12)10 in cascade"
echo "(a copy of examples/naca65-cascade in $(shown "$case_dir"); a few seconds) ..."
echo
status=0
summary=$(build/bin/korvane-cli run --answer no --json "$case_dir" 2>"$run_log") || status=$?
if [ "$status" -ne 0 ]; then
  cat "$run_log"
  echo "The run stopped (exit status $status); its console log is $(shown "$case_dir/stdout.out")."
  exit "$status"
fi

# One figure of the JSON summary ("key": value).
figure() {
  sed -n "s/.*\"$1\": \([^,}]*\).*/\1/p" <<<"$summary" | tr -d '"'
}
case $(figure verdict) in
  reached) verdict="the target is reached (at most 0.01 and 0.1 degree off)" ;;
  far) verdict="far from its target (above 0.05 or more than 1 degree off)" ;;
  *) verdict="close to its target (\"reached\" is at most 0.01 and 0.1 degree off)" ;;
esac
printf 'Result: the designed blade'"'"'s Cp is %.3f RMS from the target'"'"'s, its outlet angle %.2f degrees against %.2f: %s.\n' \
  "$(figure cp_rms)" "$(figure beta2)" "$(figure beta2_target)" "$verdict"
picture="$case_dir/korvane-view.png"
if [ ! -x build/bin/korvane ]; then
  echo "Its files are in $(shown "$case_dir") (the window program was not built; see $(shown "$setup_log"))."
elif QT_QPA_PLATFORM=offscreen build/bin/korvane --render "$picture" --layout workspace "$case_dir" >>"$run_log" 2>&1; then
  echo "Open it in the window: $(shown build/bin/korvane) $(shown "$case_dir")   (a picture of it: $(shown "$picture"))"
else
  echo "Open it in the window: $(shown build/bin/korvane) $(shown "$case_dir")"
fi
