#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what is there: the
# programs run from another folder and print their version, the man pages
# render with their sections, the desktop entry, the example cases and the
# Python module (imported from the prefix, not the build tree).
#
#   install_test.sh BUILD_DIR VERSION MAN_PAGES(ON|OFF) WINDOW(ON|OFF) [PYTHON PYTHON_DIR]
set -euo pipefail
build=$1 version=$2 man_pages=$3 window=$4 python=${5:-} python_dir=${6:-}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; echo "FAIL: cmake --install"; exit 1; }

mkdir "$work/elsewhere"
cd "$work/elsewhere"
line=$("$prefix/bin/korvane-cli" --version)
[[ $line =~ ^korvane-cli\ ${version//./\\.}\ \(commit\ [^\ \(\)]+\)$ ]] ||
  fail "korvane-cli --version printed '$line'"

# A case copied from the installed examples builds its blade.
cp -r "$prefix/share/korvane/examples/pd-bezier-de" my-case
"$prefix/bin/korvane-cli" blade my-case >/dev/null || fail "korvane-cli blade of an installed example"
[ -s my-case/Bdata.prn ] || fail "blade wrote no Bdata.prn"
# Only the option and target files of the examples are installed.
[ -z "$(find "$prefix/share/korvane/examples" -name '*.prn' -o -name stdout.out)" ] ||
  fail "result files among the installed examples"

if [ "$window" = ON ]; then
  line=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$prefix/bin/korvane" --version)
  [[ $line == "korvane $version (commit "* ]] || fail "korvane --version printed '$line'"
  desktop=$prefix/share/applications/korvane.desktop
  [ -f "$desktop" ] || fail "no desktop entry"
  grep -qx 'Exec=korvane %f' "$desktop" || fail "the desktop entry does not start korvane"
  [ -f "$prefix/share/icons/hicolor/scalable/apps/korvane.svg" ] || fail "no icon"
fi

if [ "$man_pages" = ON ] && ! command -v man >/dev/null; then
  for page in korvane-cli korvane; do
    [ "$page" = korvane ] && [ "$window" != ON ] && continue
    [ -s "$prefix/share/man/man1/$page.1" ] || fail "no man page $page.1"
  done
  echo "man pages: installed, not rendered (no man command)"
elif [ "$man_pages" = ON ]; then
  pages=(korvane-cli)
  [ "$window" = ON ] && pages+=(korvane)
  for page in "${pages[@]}"; do
    file=$prefix/share/man/man1/$page.1
    [ -s "$file" ] || { fail "no man page $page.1"; continue; }
    text=$(MANWIDTH=100 man -l "$file" 2>"$work/man.err") || fail "man -l $page.1: $(cat "$work/man.err")"
    [ -s "$work/man.err" ] && fail "man -l $page.1 warns: $(cat "$work/man.err")"
    for section in NAME SYNOPSIS OPTIONS "EXIT STATUS" FILES EXAMPLES; do
      grep -q "^$section\$" <<<"$text" || fail "$page.1 has no $section section"
    done
    grep -q "^$page $version " <<<"$text" || fail "$page.1 does not name the version"
  done
  text=$(MANWIDTH=100 man -l "$prefix/share/man/man1/korvane-cli.1")
  for command in run fit blade analyze profile export sweep new batch; do
    grep -q "^   $command\$" <<<"$text" || fail "korvane-cli.1 does not describe $command"
  done
  grep -q -- "--pitch-chord" <<<"$text" || fail "korvane-cli.1 lost its options' hyphens"
else
  echo "man pages: not checked (the build made none: help2man was not found)"
fi

if [ -n "$python" ]; then
  where=$(PYTHONPATH="$prefix/$python_dir" "$python" -c 'import korvane; print(korvane.__file__)') ||
    fail "the installed module does not import"
  [[ $where == "$prefix/"* ]] || fail "korvane imported from $where, not from the prefix"
fi

[ "$failures" -eq 0 ] || exit 1
echo "installed into a temporary prefix: all checks passed"
